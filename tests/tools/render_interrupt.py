"""Interrupts a long render once its temporary file exists; checks the status, the message and that
nothing is left. Arguments: the renderer, a work directory, then signal names (INT, TERM)."""
import glob
import os
import signal
import struct
import subprocess
import sys
import time

render, work, names = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]

# Ten minutes of stereo float silence at 48 kHz (230 MB, sparse): far longer than it takes to interrupt.
frames = 10 * 60 * 48000
long_input = os.path.join(work, 'long.wav')
with open(long_input, 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 36 + frames * 8) + b'WAVE')
    f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 3, 2, 48000, 48000 * 8, 8, 32))
    f.write(b'data' + struct.pack('<I', frames * 8))
    f.truncate(44 + frames * 8)


def default_signals():
    # A script's background job starts with SIGINT ignored, which the renderer rightly keeps.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)


failures = 0
for name in names:
    number = getattr(signal, 'SIG' + name)
    out = 'interrupted-%s' % name.lower()
    process = subprocess.Popen([render, 'long.wav', out + '.wav'], cwd=work, preexec_fn=default_signals,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while not glob.glob(os.path.join(work, out + '_temp*')) and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.01)
    seen = bool(glob.glob(os.path.join(work, out + '_temp*')))
    process.send_signal(number)
    try:
        _, errors = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        _, errors = process.communicate()
    left = glob.glob(os.path.join(work, out + '*'))
    lines = errors.strip().splitlines()
    expected = 'zarvel-render: interrupted by SIG%s, nothing written' % name
    problems = []
    if not seen:
        problems.append('no temporary file appeared')
    if process.returncode != 128 + number:
        problems.append('status %s, not %d' % (process.returncode, 128 + number))
    if lines != [expected]:
        problems.append('stderr %r' % errors)
    if left:
        problems.append('left %s' % ', '.join(os.path.basename(p) for p in left))
    print(('FAIL: ' + '; '.join(problems) if problems else 'ok') + ': interrupted by SIG%s' % name)
    failures += bool(problems)

os.remove(long_input)
sys.exit(failures)
