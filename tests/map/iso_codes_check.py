#!/usr/bin/env python3
"""The country table of src/map/countries.cpp against Debian's iso-codes
(ISO 3166-1 as a JSON file): every ISO country once with its alpha-2, alpha-3
and numeric code, and nothing else but Kosovo (XK, XKX). Exits 77 (skipped)
when iso-codes is not installed.

  iso_codes_check.py SOURCE_DIR [ISO_3166-1_JSON]
"""
import json
import os
import re
import sys

source = sys.argv[1]
iso_path = sys.argv[2] if len(sys.argv) > 2 else '/usr/share/iso-codes/json/iso_3166-1.json'
if not os.path.exists(iso_path):
    print('missing: %s (Debian: apt-get install iso-codes)' % iso_path, file=sys.stderr)
    sys.exit(77)
text = open(os.path.join(source, 'src/map/countries.cpp'), encoding='utf-8').read()
table = text[text.index('kCountries[] = {'):]
table = table[:table.index('};')]
ours = {}
for a2, a3, number in re.findall(r'\{"([A-Z]{2})", "([A-Z]{3})", (\d+),', table):
    if a3 in ours:
        sys.exit('twice: ' + a3)
    ours[a3] = (a2, int(number))
iso = {e['alpha_3']: (e['alpha_2'], int(e['numeric']))
       for e in json.load(open(iso_path, encoding='utf-8'))['3166-1']}
faults = []
for a3, codes in sorted(iso.items()):
    if ours.get(a3) != codes:
        faults.append('%s: ISO %s, table %s' % (a3, codes, ours.get(a3)))
for a3 in sorted(set(ours) - set(iso) - {'XKX'}):
    faults.append('%s: not in ISO 3166-1' % a3)
if ours.get('XKX', (None,))[0] != 'XK':
    faults.append('XKX: Kosovo missing')
print('%d countries checked against %s' % (len(ours), iso_path))
if faults:
    sys.exit('\n'.join(faults))
