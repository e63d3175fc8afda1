"""A FAT12 floppy image (1.44 MB) made from a list of entries, so that the
DOS program sees real DOS attributes in DOSBox: a folder mounted from the
host shows every file as archive and never read-only, and takes no
attribute changes; a disk image keeps what its directory entries say.  The
same volume also comes as the one partition of a small hard disk image, a
fixed disk to DOS (DOSBox-X takes an image that small for a floppy).

Entries are (path, attrib, data) with a DOS path below the root ("WORK\\A.TXT");
data None makes a folder. Folders are made as their paths need them. Every
entry gets the same fixed date and time, and entries are written in the order
of their names, which is the order the Linux program's directory search
gives.
"""

import struct

SECTOR = 512
SECTORS = 2880
FAT_SECTORS = 9
ROOT_ENTRIES = 224
ROOT_SECTORS = ROOT_ENTRIES * 32 // SECTOR
DATA_START = 1 + 2 * FAT_SECTORS + ROOT_SECTORS
CLUSTERS = SECTORS - DATA_START

DIRECTORY = 0x10


def dos_date(year, month, day):
    return (year - 1980) << 9 | month << 5 | day


def dos_time(hours, minutes, seconds):
    return hours << 11 | minutes << 5 | seconds // 2


def short_name(name):
    base, _, ext = name.partition(".")
    return (base.ljust(8) + ext.ljust(3)).encode("ascii")


class Image:
    def __init__(self, date, time):
        self.date = date
        self.time = time
        self.fat = [0xFF0, 0xFFF] + [0] * CLUSTERS
        self.data = bytearray(CLUSTERS * SECTOR)
        self.next_cluster = 2

    def take_chain(self, count):
        """`count` consecutive clusters as one chain; the first, or 0."""
        if count == 0:
            return 0
        first = self.next_cluster
        if first + count > CLUSTERS + 2:
            raise ValueError("the tree does not fit the image")
        for c in range(first, first + count - 1):
            self.fat[c] = c + 1
        self.fat[first + count - 1] = 0xFFF
        self.next_cluster += count
        return first

    def put(self, cluster, data):
        at = (cluster - 2) * SECTOR
        self.data[at:at + len(data)] = data

    def entry(self, name, attrib, cluster, size):
        return struct.pack("<11sBBBHHHHHHHI", name, attrib, 0, 0, self.time, self.date, self.date, 0,
                           self.time, self.date, cluster, size)

    def folder(self, tree, own, parent):
        """Entries of folder `tree` (name -> (attrib, data or dict)); returns the directory bytes."""
        out = bytearray()
        if own is not None:
            out += self.entry(b".          ", DIRECTORY, own, 0)
            out += self.entry(b"..         ", DIRECTORY, parent, 0)
        for name in sorted(tree):
            attrib, data = tree[name]
            if isinstance(data, dict):
                count = len(data) + 2
                clusters = (count * 32 + SECTOR - 1) // SECTOR
                cluster = self.take_chain(clusters)
                self.put(cluster, self.folder(data, cluster, own or 0))
                out += self.entry(short_name(name), attrib | DIRECTORY, cluster, 0)
            else:
                cluster = self.take_chain((len(data) + SECTOR - 1) // SECTOR)
                if data:
                    self.put(cluster, data)
                out += self.entry(short_name(name), attrib, cluster, len(data))
        return out

    def fat_bytes(self):
        out = bytearray(FAT_SECTORS * SECTOR)
        for i in range(0, len(self.fat) - 1, 2):
            a, b = self.fat[i], self.fat[i + 1]
            j = i * 3 // 2
            if j + 3 > len(out):
                break
            out[j:j + 3] = bytes([a & 0xFF, (a >> 8) | (b & 0xF) << 4, b >> 4])
        return out


# The hard disk: 63 sectors a track, 16 heads, the partition from the second
# track on; 9 cylinders, as DOSBox-X mounts no smaller one as a hard disk.
TRACK = 63
HEADS = 16
DISK_SECTORS = 9 * HEADS * TRACK


def boot_sector(serial, fixed=False):
    """The volume's boot sector: a floppy's, or (`fixed`) a partition's behind the first track."""
    media, track, heads, hidden, drive = (0xF8, TRACK, HEADS, TRACK, 0x80) if fixed else (0xF0, 18, 2, 0, 0)
    bpb = struct.pack("<3s8sHBHBHHBHHHIIBBBI11s8s", b"\xEB\x3C\x90", b"TWINLST ", SECTOR, 1, 1, 2,
                      ROOT_ENTRIES, SECTORS, media, FAT_SECTORS, track, heads, hidden, 0, drive, 0, 0x29, serial,
                      b"NO NAME    ", b"FAT12   ")
    sector = bytearray(SECTOR)
    sector[:len(bpb)] = bpb
    sector[510:512] = b"\x55\xAA"
    return sector


def build_tree(entries):
    root = {}
    for path, attrib, data in entries:
        parts = path.split("\\")
        folder = root
        for part in parts[:-1]:
            folder = folder.setdefault(part, (0, {}))[1]
        if data is None:
            folder.setdefault(parts[-1], (attrib, {}))
        else:
            folder[parts[-1]] = (attrib, data)
    return root


def volume(entries, date, time, serial, fixed=False):
    """The FAT12 volume of `entries`, its boot sector holding the volume serial number `serial`."""
    image = Image(date, time)
    if fixed:
        image.fat[0] = 0xFF8  # the media byte of a fixed disk
    root = image.folder(build_tree(entries), None, None)
    if len(root) > ROOT_ENTRIES * 32:
        raise ValueError("too many entries in the root folder")
    fat = image.fat_bytes()
    return bytes(boot_sector(serial, fixed) + fat + fat + root.ljust(ROOT_SECTORS * SECTOR, b"\0") + image.data)


def write_image(path, entries, date, time, serial=0x12345678):
    """The floppy image of `entries`, its boot sector holding the volume serial number `serial`."""
    with open(path, "wb") as f:
        f.write(volume(entries, date, time, serial))


def chs(sector):
    """The cylinder, head and sector of a partition table entry for the sector `sector`."""
    cylinder, head, at = sector // (HEADS * TRACK), sector // TRACK % HEADS, sector % TRACK + 1
    return bytes([head, at | (cylinder >> 2 & 0xC0), cylinder & 0xFF])


def write_hard_disk_image(path, entries, date, time, serial):
    """A hard disk image with the volume of `entries` as its one partition (FAT12, type 01h), from
    the second track to the end of the disk."""
    sectors = DISK_SECTORS - TRACK
    mbr = bytearray(SECTOR)
    mbr[446:462] = bytes([0x80]) + chs(TRACK) + b"\x01" + chs(DISK_SECTORS - 1) + struct.pack("<II", TRACK, sectors)
    mbr[510:512] = b"\x55\xAA"
    with open(path, "wb") as f:
        f.write(mbr.ljust(TRACK * SECTOR, b"\0"))
        f.write(volume(entries, date, time, serial, fixed=True).ljust(sectors * SECTOR, b"\0"))


class Disk:
    """A written image, read back: its folders and files by cluster chain."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.disk = f.read()
        self.fat = self.disk[SECTOR:SECTOR * (1 + FAT_SECTORS)]
        root_at = (1 + 2 * FAT_SECTORS) * SECTOR
        self.root = self.disk[root_at:root_at + ROOT_SECTORS * SECTOR]

    def next_of(self, c):
        j = c * 3 // 2
        v = self.fat[j] | self.fat[j + 1] << 8
        return v >> 4 if c & 1 else v & 0xFFF

    def chain(self, c):
        out = bytearray()
        while 2 <= c < 0xFF8:
            at = (DATA_START + c - 2) * SECTOR
            out += self.disk[at:at + SECTOR]
            c = self.next_of(c)
        return out

    def entries(self, raw):
        """(name, attrib, first cluster, size) of each entry of a folder, "." and ".." left out."""
        for i in range(0, len(raw), 32):
            e = raw[i:i + 32]
            if e[0] == 0:
                break
            if e[0] == 0xE5 or e[11] & 0x08:
                continue
            base = e[0:8].decode("ascii").rstrip()
            ext = e[8:11].decode("ascii").rstrip()
            if base in (".", ".."):
                continue
            cluster, size = struct.unpack_from("<HI", e, 26)
            yield base + ("." + ext if ext else ""), e[11], cluster, size


def read_names(path):
    """Every file path of the image (folders walked), for checking what a run deleted."""
    disk = Disk(path)
    names = []

    def walk(raw, prefix):
        for name, attrib, cluster, _ in disk.entries(raw):
            if attrib & DIRECTORY:
                walk(disk.chain(cluster), prefix + name + "\\")
            else:
                names.append(prefix + name)

    walk(disk.root, "")
    return sorted(names)


def read_file(path, name):
    """The data of the file `name` of the image's root folder."""
    disk = Disk(path)
    for entry, attrib, cluster, size in disk.entries(disk.root):
        if entry == name and not attrib & DIRECTORY:
            return bytes(disk.chain(cluster)[:size])
    raise AssertionError("%s is not in the root folder of %s" % (name, path))
