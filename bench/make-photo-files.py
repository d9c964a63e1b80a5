#!/usr/bin/env python3
"""Give a generated delivery its photo and drawing files, for the check measurements.

    python3 bench/make-photo-files.py DIR        (DIR holds PHOTO.XML, e.g. from make-big-delivery.py)

Writes DIR/PIC/<写真ファイル名> for every photo record and DIR/DRA/<参考図ファイル名> for every
drawing, the way a camera and a photo-management program leave them: 1600x1200 JPEGs (within
the recommended 100 to 300万画素) starting with a camera's Exif block (make-jpegs.py's) whose
DateTimeOriginal is the record's 撮影年月日 at 09:00, with a 160x120 thumbnail. Photos taken
on the same day share one file through hard links (a file takes at most some 65000 links),
so 20000 photos need a few hundred distinct files; every photo is still opened and read on
its own by a check. The output is the same on every run.

Needs python3 with PIL (python3-pil); restarts itself under /usr/bin/python3 as make-jpegs.py does.
"""

import datetime
import importlib.util
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
module_file = importlib.util.spec_from_file_location("make_jpegs", os.path.join(here, "make-jpegs.py"))
mj = importlib.util.module_from_spec(module_file)
module_file.loader.exec_module(mj)   # restarts under /usr/bin/python3 when PIL is missing here

WIDTH, HEIGHT = 1600, 1200


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: make-photo-files.py DIR")
    folder = argv[1]
    text = open(os.path.join(folder, "PHOTO.XML"), "rb").read().decode("cp932")
    photos = re.findall(r"<写真ファイル名>([^<]+)</写真ファイル名>.*?<撮影年月日>([^<]+)</撮影年月日>", text, re.S)
    drawings = sorted(set(re.findall(r"<参考図ファイル名>([^<]+)</参考図ファイル名>", text)))
    img, board = mj.scene(WIDTH, HEIGHT, "photo-files")
    mj.blackboard_text(img, board, 1, "2023.04.03", "EXCAVATION", 3)
    data = mj.jpeg(img, 85)
    thumb = mj.jpeg(img.resize((mj.THUMB_W, mj.THUMB_H)), 80)
    store = os.path.join(folder, "by-date")
    for sub in ("PIC", "DRA", store):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    made = {}
    for name, date in photos:
        if date not in made:
            when = datetime.datetime.strptime(date, "%Y-%m-%d").replace(hour=9)
            app1 = mj.camera_exif(mj.seeded("photo-files", date), False, WIDTH, HEIGHT, when, thumb, "41020731")
            made[date] = os.path.join(store, date + ".jpg")
            mj.write(made[date], mj.with_exif(data, app1))
        target = os.path.join(folder, "PIC", name)
        if not os.path.exists(target):
            os.link(made[date], target)
    drawing = mj.jpeg(img.resize((800, 600)), 80)
    for name in drawings:
        mj.write(os.path.join(folder, "DRA", name), drawing)
    # The distinct files live outside the delivery's folders: a check would name them.
    os.rename(store, os.path.join(os.path.dirname(os.path.abspath(folder)), os.path.basename(folder) + "-files"))
    print("make-photo-files: %d photos (%d distinct files), %d drawings" % (len(photos), len(made), len(drawings)))


if __name__ == "__main__":
    main(sys.argv)
