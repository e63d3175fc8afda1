// One DOSBox-X session under node, headless, from the npm package
// `emulators` (its wasm DOSBox-X): every file of FOLDER but dosbox.conf
// goes into the emulator's own file system, dosbox.conf is its
// configuration (its [autoexec] mounts those files and runs the batch),
// and once the batch has written DONE.TXT, or TIMEOUT seconds have passed,
// every file of that file system's root comes back into FOLDER.
//
//   node run_dosx.js PACKAGES FOLDER TIMEOUT
//
// PACKAGES is the folder whose node_modules holds `emulators`.  Exit code
// 0 when DONE.TXT was written, 3 on the timeout; the emulator's own
// failures end node with another code.
"use strict";
const fs = require("fs");
const path = require("path");

async function main() {
  const [packages, folder, timeout] = process.argv.slice(2);
  const entry = require.resolve("emulators", {paths: [packages]});
  require(entry);  // the package's bundle sets globalThis.emulators
  const emulators = globalThis.emulators;
  emulators.pathPrefix = path.dirname(entry) + "/";  // where its wasm files lie
  const init = [fs.readFileSync(path.join(folder, "dosbox.conf"), "utf8")];
  for (const name of fs.readdirSync(folder)) {
    // A copy of its own: a small file's Buffer shares node's pool, whose
    // start the package would take for the file.
    if (name !== "dosbox.conf") init.push({path: name, contents: new Uint8Array(fs.readFileSync(path.join(folder, name)))});
  }
  const ci = await emulators.dosboxXNode(init);
  const end = Date.now() + Number(timeout) * 1000;
  let done = false;
  while (!done && Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 200));
    done = (await ci.fsTree()).nodes.some((node) => node.name === "DONE.TXT");
  }
  for (const node of (await ci.fsTree()).nodes) {
    if (node.nodes === null) fs.writeFileSync(path.join(folder, node.name), await ci.fsReadFile(node.name));
  }
  await ci.exit();
  process.exit(done ? 0 : 3);
}

main();
