// dos_trash on Windows: the file a search showed, moved to the Recycle Bin
// with its attributes (read-only included), where the user can put it back.
//
// Windows moves a file to the Recycle Bin only through the shell, and the
// shell deletes a file for good without a word where the file's drive has
// no Recycle Bin (a stick, a card, a network drive) or the file is too big
// for it, even when told to keep what it deletes (FOF_ALLOWUNDO).  So the
// move is made by the shell's file operation (IFileOperation, with
// FOF_ALLOWUNDO and FOFX_RECYCLEONDELETE, no window of any kind, and
// FOF_NO_CONNECTED_ELEMENTS, so that no other entry goes with it), whose
// progress sink hears before each delete what the shell is about to do
// with the item (PreDeleteItem): without TSF_DELETE_RECYCLE_IF_POSSIBLE in
// its flags the item would not be recycled, and the sink refuses
// (ERROR_CANCELLED), so that nothing is deleted, and the answer is
// DOS_NO_TRASH.  The sink refuses too when the name no longer holds the
// entry held (DOS_ENTRY_CHANGED).
//
// Wine 8's IFileOperation is a stub: its object is made, but every method
// answers E_NOTIMPL.  Where the file operation is not there, the move is
// SHFileOperationW's, and only on a drive that has a Recycle Bin, found out
// first: a fixed drive (GetDriveTypeW) whose Recycle Bin answers
// (SHQueryRecycleBinW); a network folder has none.  Its flags are those
// of the file operation (no window, the file alone) with FOF_ALLOWUNDO and
// FOF_WANTNUKEWARNING: Wine, when its trash cannot take the file, deletes
// it for good with FOF_NOCONFIRMATION alone; with FOF_WANTNUKEWARNING it
// asks first in a window of its own, and where no window can be shown (a
// console without a display) that counts as no.  The operation is then
// aborted with nothing deleted, and the answer is DOS_NO_TRASH.  (One who
// answers yes in Wine's window has the file deleted for good, which this
// layer cannot tell from a move.)  Under Wine the Recycle Bin is the
// freedesktop.org trash of the Wine user's home, $XDG_DATA_HOME/Trash
// (~/.local/share/Trash), which takes files of any drive: Wine copies them
// across file systems.
//
// The entry is the one the search showed (hold_changeable, as for the
// delete): it is held with delete sharing, so that the shell can move it,
// and the file operation's sink asks its name once more right before the
// delete (SHFileOperationW has no such moment: there the check before the
// call is the last); after the move, the handle is closed (under Wine a
// move across file systems deletes the file only then) and the name must
// no longer hold the entry.
// The shell takes plain paths of MAX_PATH at most: a longer path has no
// way to the Recycle Bin (DOS_NO_TRASH).
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <string>

#include "platform/services.h"
#include "platform/win32/failure.h"
#include "platform/win32/files.h"
#include "platform/win32/held.h"
#include "platform/win32/host.h"
#include "platform/win32/listing.h"
#include "platform/win32/text.h"

namespace {

// What a way to the Recycle Bin came to.
enum class Recycled {
  MOVED,         // the shell says the file is in the Recycle Bin
  NO_BIN,        // the Recycle Bin would not take it: nothing changed
  CHANGED,       // the name no longer held the entry held: nothing changed
  FAILED,        // the shell failed: nothing changed
  NO_OPERATION,  // no file operation here (Wine 8): nothing done
};

// The file to move: held, where it stands, and its path as the shell takes it.
struct Target {
  HeldEntry held;
  std::wstring folder;      // host path of its folder, with the trailing backslash
  std::wstring name;        // its host name there
  std::wstring shell_path;  // "C:\X\A.TXT", "\\server\share\A.TXT"; "" when it has none
};

// The plain form of a host path in the long form, as the shell takes it.
std::wstring shell_path_of(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0 && path.size() > 6 && path[5] == L':') return path.substr(4);
  return L"";
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True when the two open entries are one file: the same volume and file index.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// True when the target's name, opened afresh, still holds the entry held.
// (Under Wine the handle's own path stays the one it was opened by when
// another program renames the file, so the name is asked.)
bool still_shown(const Target& target) {
  HeldEntry now;
  return hold_entry(target.folder + target.name, 0, SHARE_ALL, &now) == 0 && same_file(now.info, target.held.info);
}

// A failure of the shell, noted for dos_failure_reason.
Recycled failed(HRESULT hr) {
  note_failure(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr));
  return Recycled::FAILED;
}

// ---------------------------------------------------------------- the shell's file operation

// The file operation's progress sink: it refuses the delete of an item
// that would not be recycled, or whose name no longer holds the entry
// held, and keeps what the delete came to.  It lives on the stack of the
// one operation it is given to.
class Sink : public IFileOperationProgressSink {
 public:
  explicit Sink(const Target& target) : target_(target) {}
  bool refused = false;     // the item would not have been recycled
  bool changed = false;     // the name no longer held the entry
  bool deleted = false;     // PostDeleteItem came
  HRESULT result = E_FAIL;  // what it said of the delete

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IFileOperationProgressSink) return *out = nullptr, E_NOINTERFACE;
    *out = static_cast<IFileOperationProgressSink*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
    if (!(flags & TSF_DELETE_RECYCLE_IF_POSSIBLE)) refused = true;
    else if (!still_shown(target_)) changed = true;
    return refused || changed ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT hr, IShellItem*) override {
    deleted = true;
    result = hr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

 private:
  const Target& target_;
};

// What every move asks of the shell: no window of any kind, and the file
// alone (the shell would take an HTML page's folder of pictures with it).
constexpr DWORD QUIET_AND_ALONE = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NO_CONNECTED_ELEMENTS;

// Tells the operation to recycle what it deletes: with FOFX_RECYCLEONDELETE,
// which Windows knows from Windows 8 on, else with FOF_ALLOWUNDO alone.
HRESULT set_recycle_flags(IFileOperation* op) {
  const HRESULT hr = op->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | QUIET_AND_ALONE);
  return FAILED(hr) && hr != E_NOTIMPL ? op->SetOperationFlags(FOF_ALLOWUNDO | QUIET_AND_ALONE) : hr;
}

// The delete of the target's item by `op`, watched by `sink`: the
// operation's own answer.
HRESULT delete_watched(IFileOperation* op, const Target& target, Sink* sink) {
  IShellItem* item = nullptr;
  HRESULT hr = win32.create_shell_item(target.shell_path.c_str(), nullptr, IID_IShellItem,
                                       reinterpret_cast<void**>(&item));
  if (FAILED(hr)) return hr;
  if (item == nullptr) return E_FAIL;
  DWORD cookie = 0;
  hr = op->Advise(sink, &cookie);
  if (SUCCEEDED(hr)) {
    hr = op->DeleteItem(item, nullptr);
    if (SUCCEEDED(hr)) hr = op->PerformOperations();
    op->Unadvise(cookie);
  }
  item->Release();
  return hr;
}

Recycled by_operation(IFileOperation* op, const Target& target) {
  HRESULT hr = set_recycle_flags(op);
  if (hr == E_NOTIMPL) return Recycled::NO_OPERATION;
  if (FAILED(hr)) return failed(hr);
  Sink sink(target);
  hr = delete_watched(op, target, &sink);
  if (sink.refused) return Recycled::NO_BIN;
  if (sink.changed) return Recycled::CHANGED;
  if (!sink.deleted && hr == E_NOTIMPL) return Recycled::NO_OPERATION;
  if (!sink.deleted) return failed(FAILED(hr) ? hr : E_FAIL);
  if (FAILED(sink.result)) return failed(sink.result);
  return SUCCEEDED(hr) ? Recycled::MOVED : failed(hr);
}

// The move by the shell's file operation, where Windows has one.
Recycled by_file_operation(const Target& target) {
  IFileOperation* op = nullptr;
  const HRESULT hr = win32.co_create_instance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                                              reinterpret_cast<void**>(&op));
  if (FAILED(hr) || op == nullptr) return Recycled::NO_OPERATION;
  const Recycled recycled = by_operation(op, target);
  op->Release();
  return recycled;
}

// ---------------------------------------------------------------- SHFileOperationW

// True when the drive of the plain path `path` has a Recycle Bin: a fixed
// drive whose Recycle Bin answers.
bool has_recycle_bin(const std::wstring& path) {
  if (path.size() < 3 || path[1] != L':') return false;  // a network folder
  const std::wstring root = path.substr(0, 3);
  SHQUERYRBINFO bin{};
  bin.cbSize = sizeof bin;
  return win32.get_drive_type(root.c_str()) == DRIVE_FIXED && SUCCEEDED(win32.query_recycle_bin(root.c_str(), &bin));
}

Recycled by_shell_file_operation(const Target& target) {
  if (!has_recycle_bin(target.shell_path)) return Recycled::NO_BIN;
  std::wstring from = target.shell_path;
  from.push_back(L'\0');  // a list of one path, ended by two zeros
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = static_cast<FILEOP_FLAGS>(FOF_ALLOWUNDO | FOF_WANTNUKEWARNING | QUIET_AND_ALONE);
  const int error = win32.shell_file_operation(&op);
  if (op.fAnyOperationsAborted) return Recycled::NO_BIN;
  return error == 0 ? Recycled::MOVED : failed(HRESULT_FROM_WIN32(static_cast<DWORD>(error)));
}

// ---------------------------------------------------------------- the move

Recycled recycle(const Target& target) {
  const HRESULT com = win32.co_initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  Recycled recycled = SUCCEEDED(com) || com == RPC_E_CHANGED_MODE ? by_file_operation(target) : Recycled::NO_OPERATION;
  if (SUCCEEDED(com)) win32.co_uninitialize();
  return recycled == Recycled::NO_OPERATION ? by_shell_file_operation(target) : recycled;
}

// After the shell's move: the handle held closed, the name must no longer
// hold the entry.  0 when it does not (the entry leaves its listings);
// DOS_ERR_ACCESS_DENIED when the entry still stands there.
int check_moved(Target* target) {
  const BY_HANDLE_FILE_INFORMATION was = target->held.info;
  win32.close_handle(target->held.handle);
  target->held.handle = INVALID_HANDLE_VALUE;
  HeldEntry now;
  const DWORD error = hold_entry(target->folder + target->name, 0, SHARE_ALL, &now);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    listings_entry_gone(target->folder, target->name);
    return 0;
  }
  if (error == 0 && same_file(was, now.info)) return note_failure(ERROR_ACCESS_DENIED), DOS_ERR_ACCESS_DENIED;
  listings_changed(target->folder);  // another entry under the name since
  return 0;
}

}  // namespace

int dos_trash(const char* path) {
  EntryRef ref;
  Target target;
  int status = hold_changeable(path, 0, SHARE_ALL, &ref, &target.held);  // delete sharing: the shell moves it
  if (status != 0) return status;
  if (target.held.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return DOS_ERR_ACCESS_DENIED;
  target.folder = folder_of(ref);
  target.name = name_in_folder(ref);
  target.shell_path = shell_path_of(ref.host_path);
  if (target.shell_path.empty() || target.shell_path.size() >= MAX_PATH) return DOS_NO_TRASH;
  switch (recycle(target)) {
    case Recycled::MOVED: return check_moved(&target);
    case Recycled::NO_BIN: return DOS_NO_TRASH;
    case Recycled::CHANGED: return DOS_ENTRY_CHANGED;
    default: return DOS_ERR_ACCESS_DENIED;
  }
}
