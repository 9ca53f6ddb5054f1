#!/usr/bin/env python3
# Hostile and broken map folders, and what the tools must make of them.
#   hostile.py make CASE DIR              builds the folder of CASE in DIR/map
#   hostile.py run CASE inspect|render TOOL
#                                         builds CASE in a temporary folder, runs TOOL on it
#                                         (time-bound) and checks its exit code and stderr
#   hostile.py list                       the case names
import os
import re
import subprocess
import sys
import tempfile

POINT_HEADER = 'ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n'
POINTS = POINT_HEADER + '1,35,139,0,0,0,0,0,0,0\n2,35,139,1,10,10,0,0,0,0\n3,35,139,2,20,0,0,0,0,0\n'
LINES = 'ID,BPID,FPID,BLID,FLID\n1,1,2,0,2\n2,2,3,1,0\n'
WHITE = 'ID,LID,Width,Color,Type,LinkID\n1,1,0.15,W,0,0\n2,2,0.15,W,1,0\n'
IDX_HEADER = 'ID,Type,FileName\n'


def write(path, text):
    with open(path, 'wb') as f:
        f.write(text.encode('utf-8') if isinstance(text, str) else text)


def base_110(d, features=(('P001', 'paint.csv', WHITE),)):
    write(os.path.join(d, 'point.csv'), POINTS)
    write(os.path.join(d, 'line.csv'), LINES)
    idx = IDX_HEADER
    for n, (code, name, text) in enumerate(features, 1):
        idx += f'{n},{code},{name}\n'
        if text is not None:
            write(os.path.join(d, name), text)
    write(os.path.join(d, 'idx.csv'), idx)


# Each case: (builder(map folder, scratch folder), layout argument or None,
#   inspect: (exit code, stderr pattern), render: (exit code, stderr pattern)); a pattern of
#   None asks for no warning at all.
def fifo_point(d, s):
    os.mkfifo(os.path.join(d, 'point.csv'))
    write(os.path.join(d, 'line.csv'), LINES)


def fifo_table(d, s):
    base_110(d, (('P001', 'paint.csv', None),))
    os.mkfifo(os.path.join(d, 'paint.csv'))
    write(os.path.join(d, 'roadedge.csv'), 'h\n')


def fifo_names(d, s):
    write(os.path.join(d, 'point.csv'), POINTS)
    write(os.path.join(d, 'line.csv'), LINES)
    write(os.path.join(d, 'roadedge.csv'), 'ID,LID,LinkID\n1,1,0\n')
    os.mkfifo(os.path.join(d, 'whiteline.csv'))


def fifo_idx(d, s):
    write(os.path.join(d, 'point.csv'), POINTS)
    os.mkfifo(os.path.join(d, 'idx.csv'))


def devzero_point(d, s):
    os.symlink('/dev/zero', os.path.join(d, 'point.csv'))
    write(os.path.join(d, 'line.csv'), LINES)


def devzero_table(d, s):
    base_110(d, (('P001', 'paint.csv', None), ('R001', 'edge.csv', 'ID,LID,LinkID\n1,1,0\n')))
    os.symlink('/dev/zero', os.path.join(d, 'paint.csv'))


def repeated_idx(d, s):
    base_110(d)
    with open(os.path.join(d, 'idx.csv'), 'a') as f:
        for n in range(2, 502):
            f.write(f'{n},P001,{"paint.csv" if n % 2 else "./paint.csv"}\n')


def int_range(d, s):
    write(os.path.join(d, 'point.csv'),
          POINTS + '4294967297,0,0,0,5,5,0,0,0,0\n5,0,0,0,1,1,2147483648,0,0,0\n6,0,0,0,1,1,0,9223372036854775808,0,0\n')
    write(os.path.join(d, 'line.csv'), LINES)


def exponent(d, s):
    write(os.path.join(d, 'point.csv'),
          POINT_HEADER + '1,35.60358871,139,0,1e5,1e-05,0,0,0,0\n2,35,139,0,nan,inf,0,0,0,0\n3,0,0,0,abc,2,0,0,0,0\n')
    write(os.path.join(d, 'line.csv'), LINES)


def lone_cr(d, s):
    write(os.path.join(d, 'point.csv'), POINTS.replace('\n', '\r'))
    write(os.path.join(d, 'line.csv'), LINES.replace('\n', '\r'))


def outside_link(d, s):
    write(os.path.join(d, 'point.csv'), POINTS)
    write(os.path.join(d, 'line.csv'), LINES)
    secret = os.path.join(s, 'secret.csv')
    write(secret, WHITE)
    os.symlink(secret, os.path.join(d, '白線.csv'))
    # A link inside the folder is followed.
    os.mkdir(os.path.join(d, 'store'))
    write(os.path.join(d, 'store', 'edge.csv'), 'ID,LID,LinkID\n1,1,0\n')
    os.symlink('store/edge.csv', os.path.join(d, '道路縁.csv'))


def bad_idx_line(d, s):
    base_110(d)
    with open(os.path.join(d, 'idx.csv'), 'a') as f:
        f.write('2,X999,other.csv\n3,R001,paint.csv\n')


def header_only_point(d, s):
    write(os.path.join(d, 'point.csv'), POINT_HEADER)
    write(os.path.join(d, 'line.csv'), LINES)
    write(os.path.join(d, 'whiteline.csv'), WHITE)


def empty_point(d, s):
    write(os.path.join(d, 'point.csv'), '')
    write(os.path.join(d, 'whiteline.csv'), WHITE)


def unreadable_point(d, s):
    os.mkdir(os.path.join(d, 'point.csv'))
    write(os.path.join(d, 'whiteline.csv'), WHITE)


CASES = {
    'fifo-point': (fifo_point, None, (1, r'warning point\.csv:0 not a regular file'), (1, r'not a regular file')),
    'fifo-table': (fifo_table, None, (0, r'warning paint\.csv:0 not a regular file'), (0, r'paint\.csv:0 not a regular file')),
    'fifo-names': (fifo_names, None, (0, r'warning whiteline\.csv:0 not a regular file'), (0, r'not a regular file')),
    'fifo-idx': (fifo_idx, None, (1, r'idx\.csv:0 not a regular file'), (1, r'idx\.csv:0 not a regular file')),
    'devzero-point': (devzero_point, None, (1, r'point\.csv:0 not a regular file'), (1, r'not a regular file')),
    'devzero-table': (devzero_table, None, (0, r'paint\.csv:0 not a regular file'), (0, r'paint\.csv:0 not a regular file')),
    'repeated-idx': (repeated_idx, None, (0, r'warning idx\.csv:3 .*listed again(.|\n)*and 480 more'),
                     (0, r'warning idx\.csv:3 .*listed again')),
    'int-out-of-range': (int_range, None, (0, r'warning point\.csv:5 number out of range(.|\n)*point\.csv:6 number out of range'
                                           r'(.|\n)*point\.csv:7 number out of range'),
                         (0, r'point\.csv:5 number out of range')),
    'exponent-and-nan': (exponent, None, (0, r'warning point\.csv:3 not a number: "nan" in column 5 \(Bx\)'
                                          r'(.|\n)*point\.csv:3 not a number: "inf" in column 6 \(Ly\)'
                                          r'(.|\n)*point\.csv:4 not a number: "abc" in column 5'),
                         (0, r'point\.csv:3 not a number')),
    'lone-cr': (lone_cr, None, (0, None), (0, None)),
    'outside-link': (outside_link, None, (0, r'warning 白線\.csv:0 outside the map folder'), (0, r'白線\.csv:0 outside the map folder')),
    'bad-idx-line': (bad_idx_line, None, (1, r'listing ended at idx\.csv line 3'), (1, r'listing ended at idx\.csv line 3')),
    'header-only-point': (header_only_point, None, (1, r'no point read from point\.csv'), (1, r'no point read from point\.csv')),
    'empty-point': (empty_point, None, (1, r'no point read from point\.csv'), (1, r'no point read from point\.csv')),
    'unreadable-point': (unreadable_point, None, (1, r'no point read from point\.csv'), (1, r'no point read from point\.csv')),
}

# What the records read as, where the case says so (velkora-inspect --dump).
DUMPS = {
    'exponent-and-nan': ('point.csv', ['1,35.60358871,139,0,100000,0.00001,0,0,0,0', '2,35,139,0,0,0,0,0,0,0',
                                       '3,0,0,0,0,2,0,0,0,0']),
    'int-out-of-range': ('point.csv', None),
    'lone-cr': ('point.csv', ['1,35,139,0,0,0,0,0,0,0', '2,35,139,1,10,10,0,0,0,0', '3,35,139,2,20,0,0,0,0,0']),
}
RECORDS = {
    'lone-cr': [r'^table point\.csv kind 1 result 0 records 3$', r'^table line\.csv kind 2 result 0 records 2$'],
    'repeated-idx': [r'^table paint\.csv kind 16 result 0 records 2$'],
    'outside-link': [r'^table 道路縁\.csv kind 11 result 0 records 1$', r'^table 白線\.csv kind 16 result 4 records 0$'],
    'int-out-of-range': [r'^table point\.csv kind 1 result 0 records 6$'],
}


def make(case, root):
    d = os.path.join(root, 'map')
    os.makedirs(d)
    CASES[case][0](d, root)
    return d


def fail(msg):
    print('FAIL: ' + msg)
    sys.exit(1)


def run(case, tool_kind, tool):
    builder, layout, inspect_want, render_want = CASES[case]
    with tempfile.TemporaryDirectory() as root:
        d = make(case, root)
        args = [tool, d]
        if tool_kind == 'render':
            args += ['--out', os.path.join(root, 'out.png'), '--size', '64x48']
        if layout:
            args += ['--format', layout]
        try:
            p = subprocess.run(args, capture_output=True, timeout=5)
        except subprocess.TimeoutExpired:
            fail(f'{case}: {tool_kind} did not finish within 5 s')
        err = p.stderr.decode('utf-8', 'replace')
        out = p.stdout.decode('utf-8', 'replace')
        code, pattern = inspect_want if tool_kind == 'inspect' else render_want
        print(f'$ {" ".join(args)}\nexit {p.returncode}\n--- stderr\n{err}--- stdout (head)\n{out[:2000]}')
        if p.returncode != code:
            fail(f'{case}: exit {p.returncode}, expected {code}')
        if pattern is None:  # no word from the reader at all
            if re.search(r'^warning ', err, re.M):
                fail(f'{case}: stderr has warnings')
        elif not re.search(pattern, err, re.M):
            fail(f'{case}: stderr does not match {pattern!r}')
        if tool_kind == 'render' and code == 0 and not os.path.exists(os.path.join(root, 'out.png')):
            fail(f'{case}: no picture written')
        if tool_kind == 'render' and code != 0 and os.path.exists(os.path.join(root, 'out.png')):
            fail(f'{case}: a picture was written although the render failed')
        if tool_kind == 'inspect':
            for want in RECORDS.get(case, []):
                if not re.search(want, out, re.M):
                    fail(f'{case}: stdout has no line matching {want!r}')
            if case in DUMPS and DUMPS[case][1] is not None:
                table, lines = DUMPS[case]
                q = subprocess.run([tool, d, '--dump', table], capture_output=True, timeout=5)
                got = q.stdout.decode('utf-8').splitlines()
                print('--- dump\n' + '\n'.join(got))
                if got != lines:
                    fail(f'{case}: --dump {table} gives {got}, expected {lines}')
    print('ok')


if __name__ == '__main__':
    if len(sys.argv) >= 2 and sys.argv[1] == 'list':
        print('\n'.join(CASES))
    elif len(sys.argv) == 4 and sys.argv[1] == 'make':
        print(make(sys.argv[2], sys.argv[3]))
    elif len(sys.argv) == 5 and sys.argv[1] == 'run':
        run(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        print(__doc__ if __doc__ else 'usage: hostile.py list | make CASE DIR | run CASE inspect|render TOOL')
        sys.exit(2)
