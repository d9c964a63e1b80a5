#!/usr/bin/env python3
"""Writes the hostile files of the robustness measurement (bench/hostile-bench.sh) into OUTDIR.

    python3 bench/make-hostile.py OUTDIR [CASE...]

Each case is a file or a delivery folder named after it; without CASE arguments all are
written. The same arguments always give the same bytes. The big pictures need PIL (package
python3-pil); without it they are skipped with a note.
"""
import os
import struct
import sys
import zlib

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "deliveries")


def sjis(text):
    return text.encode("cp932")


def tin(lines, mode=0):
    """An encoded settings line list: mode byte, line count, then length + bytes + NUL."""
    out = bytearray([mode])
    out += struct.pack("<i", len(lines))
    for line in lines:
        data = line if isinstance(line, bytes) else sjis(line)
        if mode:
            data = bytes(((b >> 2) | (b << 6)) & 0xFF for b in data)
        out += struct.pack("<i", len(data) + 1) + data + b"\0"
    return bytes(out)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def sample_jpeg():
    with open(os.path.join(SAMPLES, "r5-clean", "PHOTO", "PIC", "P0000001.JPG"), "rb") as f:
        return f.read()


def backup(kind, version):
    return tin(["[Backup Info]", "MediaNo=1", "Version=%d" % version, "EIType=%s" % kind, "RefCount=0", ""], 1)


INFO_HEADER = ('"登録番号","画像名称","フィルム番号","ネガ番号","年月日","写真整理区分","工種","種別","細別",'
               '"項目","測点","追加距離","説明文１","説明文２","説明文３","説明数字１","説明数字２","説明数字３"')


def info_rows(n):
    return "".join('%d,"P%07d.JPG","","",20230410,"施工状況写真","道路土工","掘削工","土砂掘削","掘削状況",'
                   '"No.%d","","","","","","",""\r\n' % (i, i, i) for i in range(1, n + 1))


def photo_xml(body):
    head = ('<?xml version="1.0" encoding="Shift_JIS"?>\r\n<!DOCTYPE photodata SYSTEM "PHOTO05.DTD">\r\n'
            '<photodata DTD_version="05">\r\n<基礎情報>\r\n<写真フォルダ名>PHOTO/PIC</写真フォルダ名>\r\n'
            '<適用要領基準>土木202303-01</適用要領基準>\r\n</基礎情報>\r\n')
    return sjis(head) + body + sjis("</photodata>\r\n")


def one_photo(title=b"x"):
    return (sjis("<写真情報><写真ファイル情報><シリアル番号>1</シリアル番号><写真ファイル名>P0000001.JPG"
                 "</写真ファイル名><メディア番号>1</メディア番号></写真ファイル情報><撮影工種区分>"
                 "<写真-大分類>工事</写真-大分類><写真区分>施工状況写真</写真区分><写真タイトル>") + title +
            sjis("</写真タイトル></撮影工種区分><撮影情報><撮影年月日>2023-04-10</撮影年月日></撮影情報>"
                 "</写真情報>\r\n"))


# --- cases ------------------------------------------------------------------------------------

def case_thumbs_link(out):
    """A delivery whose photo is a symbolic link to a file outside it."""
    d = os.path.join(out, "thumbs-link")
    victim = os.path.join(out, "thumbs-link-outside", "victim.JPG")
    write(victim, b"outside file, must stay as it is\n")
    write(os.path.join(d, "PIC", "P0000002.JPG"), sample_jpeg())
    link = os.path.join(d, "PIC", "P0000001.JPG")
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.path.relpath(victim, os.path.dirname(link)), link)


def exif_ifd_bomb(ifds):
    """A JPEG whose Exif IFD chain has `ifds` overlapping IFDs of 0xFFFF entries each, the
    next-IFD pointers lying in the APP segments that follow the Exif one."""
    tiff_base = 2 + 4 + 6  # SOI, APP1 marker and length, "Exif\0\0"
    step = 4
    first = 8
    span = 2 + 0xFFFF * 12  # entry count and entries: the next pointer follows
    exif_payload = bytearray(b"Exif\0\0II*\0" + struct.pack("<I", first))
    exif_payload += b"\xff" * (65533 - len(exif_payload))
    segments = [(0xFFE1, bytes(exif_payload))]
    # Pointer of the IFD at offset o lies at tiff offset o + span; the pointers of all IFDs form
    # one run of 4-byte words, placed inside the payload of filler segments.
    offsets = [first + i * step for i in range(ifds)]
    pointer_start = tiff_base + first + span  # file offset of the first pointer
    run = b"".join(struct.pack("<I", o + step if k + 1 < ifds else 0) for k, o in enumerate(offsets))
    data = bytearray(b"\xff\xd8")
    for code, payload in segments:
        data += struct.pack(">HH", code, len(payload) + 2) + payload
    # Filler segments (0xFF bytes) up to the pointer run, which starts inside a segment payload.
    while True:
        room = pointer_start - (len(data) + 4)
        if room < 0:
            raise SystemExit("pointer run cannot be placed")
        if room <= 65533 - len(run):
            payload = b"\xff" * room + run
            payload += b"\xff" * (min(65533, len(payload) + 16) - len(payload))
            data += struct.pack(">HH", 0xFFE2, len(payload) + 2) + payload
            break
        take = min(65533, room - 8) if room > 65533 + 8 else room // 2
        data += struct.pack(">HH", 0xFFE2, take + 2) + b"\xff" * take
    # A tiny 8x8 grey frame after the header, so that the file is a JPEG to every reader.
    tail = sample_jpeg()
    data += tail[2:]
    return bytes(data)


def case_exif_bomb(out):
    write(os.path.join(out, "exif-bomb", "PIC", "P0000001.JPG"), exif_ifd_bomb(4000))


def case_svg_nest(out):
    n = 100000
    body = b"<g>" * n + b"</g>" * n
    write(os.path.join(out, "svg-nest", "PIC", "P0000001.SVG"),
          b'<svg xmlns="http://www.w3.org/2000/svg">' + body + b"</svg>")


def case_svg_entities(out):
    ents = ['<!ENTITY a0 "dcp_org_img_dcp_org_img">']
    for i in range(1, 12):
        ents.append('<!ENTITY a%d "%s">' % (i, ("&a%d;" % (i - 1)) * 10))
    doc = ('<?xml version="1.0"?>\n<!DOCTYPE svg [\n%s\n]>\n'
           '<svg xmlns="http://www.w3.org/2000/svg"><g id="&a11;"/></svg>\n' % "\n".join(ents))
    write(os.path.join(out, "svg-entities", "PIC", "P0000001.SVG"), doc.encode())


def case_xml_badbytes(out):
    write(os.path.join(out, "xml-badbytes", "PHOTO.XML"), photo_xml(one_photo(b"\x80" * (1 << 20))))


def case_xml_overlong(out):
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<photodata DTD_version="05">\n'
            '<写真情報><写真ファイル情報><写真ファイル名>P0000001.JPG</写真ファイル名></写真ファイル情報>'
            '<撮影工種区分><写真タイトル>').encode()
    tail = '</写真タイトル></撮影工種区分></写真情報>\n</photodata>\n'.encode()
    write(os.path.join(out, "xml-overlong", "PHOTO.XML"), head + b"\xc0\x80" * (1 << 19) + tail)


def case_csv_badbytes(out):
    d = os.path.join(out, "csv-badbytes")
    write(os.path.join(d, "Dra", "VelWin_Buckup.tin"), backup("etCSV", 121))
    line = b'1,"P0000001.JPG","","",20230410,"' + b"\x80" * (1 << 20) + b'","","","","t","","","","","","","",""\r\n'
    write(os.path.join(d, "写真情報.csv"), sjis(INFO_HEADER + "\r\n") + line)


def case_bmp_masks(out):
    # 1 x 1, 16 bits, bit fields (compression 3), 40-byte header, file of 58 bytes: the
    # masks that follow the header are not there.
    hdr = struct.pack("<2sIHHI", b"BM", 58, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 16, 3, 4, 2835, 2835, 0, 0)
    write(os.path.join(out, "bmp-masks", "PIC", "P0000001.BMP"), hdr + info + b"\x1f\x00\x00\x00")


def deep_tin(parts):
    return tin(["[" + "\\".join(["a"] * parts) + "]", "x=1", ""])


def case_tin_deep(out):
    write(os.path.join(out, "tin-deep.tin"), deep_tin(1000000))


def case_tin_siblings(out):
    lines = []
    for i in range(100000):
        lines += ["[S%06d]" % i, "v=%d" % i, ""]
    write(os.path.join(out, "tin-siblings.tin"), tin(lines))


def case_tin_badbytes(out):
    lines = ["[Bad]"] + [b"k=" + b"\x80" * 1000 for _ in range(20000)]
    write(os.path.join(out, "tin-badbytes.tin"), tin(lines))


def case_csv_backup_damaged(out):
    d = os.path.join(out, "csv-backup-damaged")
    write(os.path.join(d, "Dra", "VelWin_Buckup.tin"), backup("etCSV", 121)[:20])
    write(os.path.join(d, "写真情報.csv"), sjis(INFO_HEADER + "\r\n" + info_rows(5)))


def case_csv_backup_deep(out):
    d = os.path.join(out, "csv-backup-deep")
    write(os.path.join(d, "Dra", "VelWin_Buckup.tin"), deep_tin(1000000))
    write(os.path.join(d, "写真情報.csv"), sjis(INFO_HEADER + "\r\n" + info_rows(5)))


def case_csv_blank(out):
    d = os.path.join(out, "csv-blank")
    write(os.path.join(d, "Dra", "VelWin_Buckup2.tin"), backup("etVel", 200))
    with open(os.path.join(SAMPLES, "csv-vel", "撮記堂.csv"), "rb") as f:
        header = f.read().split(b"\r\n")[0]
    write(os.path.join(d, "撮記堂.csv"), header + b"\r\n" + b"\n" * 1000000)


def case_xml_empty_records(out):
    write(os.path.join(out, "xml-empty-records", "PHOTO.XML"),
          photo_xml(sjis("<写真情報></写真情報>\r\n") * 1000000))


def case_xml_groups(out):
    group = sjis("<付加情報><参考図タイトル>t</参考図タイトル></付加情報>\r\n")
    body = sjis("<写真情報><写真ファイル情報><写真ファイル名>P0000001.JPG</写真ファイル名></写真ファイル情報>\r\n")
    body += group * 1000000 + sjis("</写真情報>\r\n")
    write(os.path.join(out, "xml-groups", "PHOTO.XML"), photo_xml(body))


def case_xml_drawings(out):
    body = sjis("<写真情報><写真ファイル情報><写真ファイル名>P0000001.JPG</写真ファイル名></写真ファイル情報>\r\n")
    body += sjis("<付加情報><参考図ファイル名>D0000001.JPG</参考図ファイル名></付加情報>\r\n") * 1000000
    write(os.path.join(out, "xml-drawings", "PHOTO.XML"), photo_xml(body + sjis("</写真情報>\r\n")))


def case_csv_badlines(out):
    d = os.path.join(out, "csv-badlines")
    write(os.path.join(d, "Dra", "VelWin_Buckup.tin"), backup("etCSV", 121))
    rows = b"".join(b'%d,"P%07d.JPG","","",20230410,"\x80\xa0","","","","t","","","","","","","",""\r\n' % (i, i)
                    for i in range(1, 100001))
    write(os.path.join(d, "写真情報.csv"), sjis(INFO_HEADER + "\r\n") + rows)


def big_picture():
    from PIL import Image, ImageDraw
    img = Image.new("RGB", (12000, 12000), (40, 90, 160))
    draw = ImageDraw.Draw(img)
    for i in range(0, 12000, 1500):
        draw.rectangle([i, i, i + 1400, i + 1400], fill=(200, 180 - i // 100, 60))
    return img


def big_picture_case(name, file, options):
    def make(out):
        try:
            img = big_picture()
        except ImportError:
            print("make-hostile: no PIL, %s skipped" % name, file=sys.stderr)
            return
        d = os.path.join(out, name, "PIC")
        os.makedirs(d, exist_ok=True)
        img.save(os.path.join(d, file), **options)
    return make


def case_out_fifo(out):
    d = os.path.join(out, "out-fifo")
    os.makedirs(d, exist_ok=True)
    p = os.path.join(d, "target.csv")
    if not os.path.exists(p):
        os.mkfifo(p)


CASES = {
    "thumbs-link": case_thumbs_link,
    "exif-bomb": case_exif_bomb,
    "svg-nest": case_svg_nest,
    "svg-entities": case_svg_entities,
    "xml-badbytes": case_xml_badbytes,
    "xml-overlong": case_xml_overlong,
    "csv-badbytes": case_csv_badbytes,
    "bmp-masks": case_bmp_masks,
    "tin-deep": case_tin_deep,
    "tin-siblings": case_tin_siblings,
    "tin-badbytes": case_tin_badbytes,
    "csv-backup-damaged": case_csv_backup_damaged,
    "csv-backup-deep": case_csv_backup_deep,
    "csv-blank": case_csv_blank,
    "xml-empty-records": case_xml_empty_records,
    "xml-groups": case_xml_groups,
    "xml-drawings": case_xml_drawings,
    "csv-badlines": case_csv_badlines,
    "big-tiff": big_picture_case("big-tiff", "P0000001.TIF", {"compression": "tiff_deflate"}),
    "big-png": big_picture_case("big-png", "P0000001.PNG", {"compress_level": 1}),
    "big-jpeg": big_picture_case("big-jpeg", "P0000001.JPG", {"quality": 80, "progressive": True}),
    "out-fifo": case_out_fifo,
}


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    names = sys.argv[2:] or list(CASES)
    for name in names:
        if name not in CASES:
            print("make-hostile: unknown case " + name, file=sys.stderr)
            return 2
        CASES[name](out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
