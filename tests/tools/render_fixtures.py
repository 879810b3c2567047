"""Writes the renderer test's input files into the directory given as the only argument."""
import os
import random
import struct
import sys

RATE = 48000


def impulse_frames(n, at=1000, value=0.5):
    """Stereo 32-bit float frames: silence with one sample of `value` in both channels at frame `at`."""
    frames = bytearray(n * 8)
    if at < n:
        struct.pack_into('<ff', frames, at * 8, value, value)
    return bytes(frames)


def wav(path, body, rate=RATE, channels=2, bits=32, fmt=3, data_size=None, riff_size=None):
    data_size = len(body) if data_size is None else data_size
    riff_size = 36 + data_size if riff_size is None else riff_size
    block = channels * bits // 8
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', riff_size & 0xFFFFFFFF) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, fmt, channels, rate, (rate * block) & 0xFFFFFFFF, block, bits))
        f.write(b'data' + struct.pack('<I', data_size & 0xFFFFFFFF) + body)


def aiff(path, frames, claimed, rate=RATE):
    """Stereo 16-bit AIFF with an impulse of 0.5 at frame 1000, its header claiming `claimed` frames."""
    body = bytearray(frames * 4)
    if frames > 1000:
        struct.pack_into('>hh', body, 4000, 16384, 16384)
    exponent = 16383 + rate.bit_length() - 1
    extended = struct.pack('>HQ', exponent, rate << (64 - rate.bit_length()))
    comm = struct.pack('>hIh', 2, claimed, 16) + extended
    ssnd_size = 8 + claimed * 4
    with open(path, 'wb') as f:
        f.write(b'FORM' + struct.pack('>I', 4 + 8 + len(comm) + 8 + ssnd_size) + b'AIFF')
        f.write(b'COMM' + struct.pack('>I', len(comm)) + comm)
        f.write(b'SSND' + struct.pack('>III', ssnd_size, 0, 0) + bytes(body))


def pcm24_impulse_frames(n):
    frames = bytearray(n * 6)
    if n > 1000:
        frames[6000:6006] = (0x400000).to_bytes(3, 'little') * 2
    return bytes(frames)


def state_chunk(xml):
    """A host state chunk as the processor writes it: magic, text length, the XML text, a zero byte."""
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n' + xml).encode()
    return b'VC2!' + struct.pack('<I', len(text)) + text + b'\0'


def main(out):
    def at(name):
        return os.path.join(out, name)

    one_second = impulse_frames(RATE)
    wav(at('impulse.wav'), one_second)

    # Headers that claim more than the file holds, and one that holds more than its data chunk.
    wav(at('cut-short.wav'), one_second, data_size=3 * len(one_second))
    wav(at('piped.wav'), one_second, data_size=0xFFFFFFFF, riff_size=0xFFFFFFFF)
    wav(at('cut-mid-frame.wav'), pcm24_impulse_frames(RATE) + b'\x01\x02\x03', bits=24, fmt=1, data_size=3 * RATE * 6)
    trailing = b'LIST' + struct.pack('<I', 4000) + bytes(range(250)) * 16
    wav(at('trailing-chunk.wav'), one_second + trailing, data_size=len(one_second), riff_size=36 + len(one_second) + len(trailing))
    aiff(at('cut-short.aiff'), RATE, 3 * RATE)

    # What a faulty plug-in upstream may hand on: NaN, infinities and finite levels that overflow with gain.
    hostile = bytearray(one_second)
    for frame, left, right in ((5000, float('nan'), 0.0), (6000, 0.0, float('inf')), (7000, float('-inf'), float('-inf')),
                               (8000, 3.4e38, 0.0), (9000, 0.0, -3.4028234e38)):
        struct.pack_into('<ff', hostile, frame * 8, left, right)
    for frame in range(20000, 20512):
        struct.pack_into('<ff', hostile, frame * 8, float('nan'), float('nan'))
    wav(at('hostile.wav'), bytes(hostile))

    def write(name, data):
        with open(at(name), 'wb') as f:
            f.write(data)

    write('state-gain.bin', state_chunk('<PARAMETERS><PARAM id="gain" value="12"/></PARAMETERS>'))
    write('state-empty.bin', b'')
    write('state-random.bin', random.Random(7).randbytes(4096))
    write('state-other-root.bin', state_chunk('<PRESET><PARAM id="gain" value="12"/></PRESET>'))
    write('state-deep.bin', state_chunk('<PARAMETERS>' + '<a>' * 1000 + '</a>' * 1000 + '</PARAMETERS>'))
    write('state-100mb.bin', state_chunk('<PARAMETERS>' + ' ' * 100_000_000 + '<PARAM id="gain" value="12"/></PARAMETERS>'))

    # User preset files: one that sets a 12 dB gain, and hostile or broken ones the renderer must refuse.
    def preset(gain='12.0', root='PARAMETERS', head='<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n', body=''):
        params = ''.join('  <PARAM id="%s" value="%s"/>\r\n' % p for p in (
            ('air', '1.0'), ('attack', '100.0'), ('ceiling', '-0.1000003814697266'), ('gain', gain),
            ('lookahead', '5.0'), ('mode', '0.0'), ('release', '100.0'), ('truePeak', '1.0')))
        return (head + '<%s>\r\n%s%s</%s>\r\n' % (root, body, params, root)).encode()

    write('preset-gain.zrv', preset())
    write('preset-gain.xml', preset())
    write('preset-empty.zrv', b'')
    write('preset-hello.zrv', b'hello')
    write('preset-other-root.zrv', preset(root='PRESET'))
    write('preset-doctype-zero.zrv', preset(head='<!DOCTYPE PARAMETERS SYSTEM "/dev/zero">\n'))
    write('preset-doctype-file.zrv', preset(head='<!DOCTYPE PARAMETERS [<!ENTITY g SYSTEM "preset-gain.zrv">]>\n', body='&g;'))
    laughs = '<!ENTITY l0 "ha">' + ''.join('<!ENTITY l%d "%s">' % (i, ('&l%d;' % (i - 1)) * 10) for i in range(1, 10))
    write('preset-laughs.zrv', preset(head='<!DOCTYPE PARAMETERS [%s]>\n' % laughs, body='<a b="&l9;"/>'))
    write('preset-deep.zrv', preset(body='<a>' * 100_000 + '</a>' * 100_000))
    write('preset-10mb.zrv', preset(body='<!--' + '0123456789' * 1_000_000 + '-->'))
    write('preset-nan.zrv', preset(gain='nan'))
    write('preset-inf.zrv', preset(gain='inf'))
    write('preset-cut.zrv', preset()[:150])

    for rate in (1, 7999, 8000, 768000, 768001, 2**31 - 1, 2**31):
        wav(at('rate-%d.wav' % rate), one_second, rate=rate)
    with open(at('text.wav'), 'w') as f:
        f.write('not audio\n')


main(sys.argv[1])
