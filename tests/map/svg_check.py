#!/usr/bin/env python3
"""Checks a map.svg as a reader sees it: valid XML, rendered by rsvg-convert,
the labels' ink boxes (measured with the font that fontconfig gives for
sans-serif) overlapping no other and inside the picture, and the number of
links drawn.

usage: svg_check.py MAP.SVG LINKS [PNG]

LINKS 'caption': as many links (lines or arcs) drawn as the caption says.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

from PIL import ImageFont

SVG = '{http://www.w3.org/2000/svg}'


def sans_serif_font_file():
    out = subprocess.run(['fc-match', '-f', '%{file}', 'sans-serif'], capture_output=True,
                         text=True, check=True)
    return out.stdout.strip()


def main():
    path = sys.argv[1]
    png = sys.argv[3] if len(sys.argv) > 3 else path + '.png'
    failures = []
    root = ET.parse(path).getroot()
    if root.tag != SVG + 'svg' or root.get('version') != '1.1':
        failures.append('not an SVG 1.1 root: %s %s' % (root.tag, root.get('version')))
    _, _, width, height = (float(v) for v in root.get('viewBox').split())
    render = subprocess.run(['rsvg-convert', '-o', png, path], capture_output=True, text=True)
    if render.returncode != 0 or render.stderr.strip():
        failures.append('rsvg-convert: %d %s' % (render.returncode, render.stderr.strip()))

    groups = {g.get('id'): g for g in root.iter(SVG + 'g')}
    drawn = len(groups['links'].findall(SVG + 'line')) + len(groups['links'].findall(SVG + 'path'))
    if sys.argv[2] == 'caption':
        said = re.search(r'Drawn: (?:all|the) ([0-9,]+) ', root.find(SVG + 'desc').text)
        links_expected = int(said.group(1).replace(',', '')) if said else -1
    else:
        links_expected = int(sys.argv[2])
    if drawn != links_expected:
        failures.append('%d links drawn, expected %d' % (drawn, links_expected))

    font_file = sans_serif_font_file()
    boxes = []
    for text in groups['labels'].findall(SVG + 'text'):
        size = float(text.get('font-size'))
        font = ImageFont.truetype(font_file, size=max(1, round(size * 64)))
        scale = size / max(1, round(size * 64))
        advance = font.getlength(text.text) * scale
        x0, y0, x1, y1 = (v * scale for v in font.getbbox(text.text, anchor='ls'))
        left = float(text.get('x')) - advance / 2  # text-anchor middle
        base = float(text.get('y'))
        boxes.append((left + min(x0, 0), base + y0, left + max(x1, advance), base + y1, text.text))
    if not boxes:
        failures.append('no label drawn')
    for b in boxes:
        if b[0] < 0 or b[1] < 0 or b[2] > width or b[3] > height:
            failures.append('label outside the picture: %r' % (b,))
    boxes.sort()
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if b[0] >= a[2]:
                break
            if a[1] < b[3] and b[1] < a[3]:
                failures.append('labels overlap: %r and %r' % (a[4], b[4]))
    print('%s: %d labels, %d links, font %s' % (path, len(boxes), drawn, font_file))
    for failure in failures:
        print('FAIL: ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
