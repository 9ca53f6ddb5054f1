#!/usr/bin/env python3
# Reruns generate_objects.py into a temporary folder and fails when a committed generated
# file differs from what it writes (or lacks the "do not edit" line).
import difflib
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
road = os.path.dirname(here)
generator = os.path.join(road, 'generate_objects.py')
files = ['VelkoraObj.h', 'VelkoraObj.cpp', 'VelkoraColumns.cpp']
failed = False
with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, generator, '--out', out] + sys.argv[1:], check=True)
    for name in files:
        with open(os.path.join(road, name), encoding='utf-8') as f:
            committed = f.read().splitlines(keepends=True)
        with open(os.path.join(out, name), encoding='utf-8') as f:
            fresh = f.read().splitlines(keepends=True)
        if not committed or 'do not edit' not in committed[0]:
            print(f'{name}: first line does not say it is generated')
            failed = True
        if committed != fresh:
            failed = True
            print(f'{name} differs from what generate_objects.py writes:')
            sys.stdout.writelines(difflib.unified_diff(committed, fresh, 'committed/' + name, 'generated/' + name, n=1))
if failed:
    print('Run python3 velkora_road/generate_objects.py and commit the result.')
    sys.exit(1)
print('generated files up to date')
