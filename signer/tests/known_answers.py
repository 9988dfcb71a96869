#!/usr/bin/env python3
"""Big-integer model of the signer's arithmetic, and the known answers its tests check.

Regenerates the Poseidon2, seed-derivation, scalar, curve and fixed-nonce signature vectors of
signer/tests/*_test.cpp and signer/wasm/tests/arith.test.mjs with plain Python integers, written
from the definitions (the field, the permutation and sponge, SHA-256 from hashlib, the double-odd
group law by chord and tangent), not from the C++ code. Run from anywhere:

    python3 signer/tests/known_answers.py           print every vector
    python3 signer/tests/known_answers.py --check   confirm that each vector stands in the tests
                                                    (CTest runs this; exit status 1 on a mismatch)
"""
import hashlib
import pathlib
import re
import sys

P = 2**64 - 2**32 + 1
N = 1067993516717146951041484916571792702745057740581727230159139685185762082554198619328292418486241

# ---- Poseidon2 over GF(p): width 12, x^7, 4 + 4 full rounds around 22 partial rounds ----

DIAGONAL = [
    0xc3b6c08e23ba9300, 0xd84b5de94a324fb6, 0x0d0c371c5b35b84f, 0x7964f570e7188037,
    0x5daf18bbd996604b, 0x6743bc47b9595257, 0x5528b9362c59bb70, 0xac45e25b7127b68b,
    0xa2077d7dfbb606b5, 0xf3faac6faee378ae, 0x0c6388b51545e883, 0xd27dbb6944917b60,
]

EXTERNAL_CONSTANTS = [
    [
        0xd70193d17ab3b7d6, 0xa2c3662a78a9162b, 0x7a9fda827556ad44, 0xe8d5501818c99643,
        0x4c7a8fced4d5fd38, 0x55ab38985c0c513d, 0x28a17bd016210b0b, 0x8f8277679ec32fa8,
        0x768b3c3d68a460e9, 0x872a022eb559d941, 0xd1316dd4b3b97973, 0xa7b608e578321000,
    ],
    [
        0x3fa02c87b0bee026, 0x7a38f0022e13c31e, 0x00c054f3c5e8d20d, 0x439f50f4bca7242f,
        0x4d0938aa57cd517f, 0xb2e03ac5fb6b9a7d, 0xe29d1f4237bedca8, 0x05b7c844bc99b848,
        0x91cc0b73f34e17ed, 0x876e4427694bd755, 0x67002ae0725c612d, 0x05351f20e0b6315f,
    ],
    [
        0x2e3b9ef5457eb60b, 0xd9ac17618c3783dd, 0x0807528ad8874bcf, 0xc78d546a455d2a0e,
        0xf8b930c81e2481f0, 0x712707d8dff3b041, 0xdcb8c0aa0b9d34c3, 0x9baddbdf2ee3a468,
        0x2dd16d50c5176c78, 0x89eac5cfbc075cd3, 0x2a741dea181587f3, 0x1a4d6aa85a113d84,
    ],
    [
        0x4d736286a2387e34, 0x8bad5dfc4fcb3ee3, 0x84fbd03adb77c56a, 0x8d5cdd1a23ec53a2,
        0x036f08f08fff28ec, 0xb717a3f4dbdfb443, 0x58a074b5509d645c, 0xf92bf834e4b87718,
        0x1541c3a0baa5ac4b, 0x22149e6783e67692, 0x9be8b5d9e112476f, 0x41e0969f62babb76,
    ],
    [
        0xbc585ad3b9443dbb, 0xf28dd3206975cbb1, 0xdd8815e53ca045e0, 0xde82c416b9e701ba,
        0xc5cb875233afa025, 0x7212697cd897ffa9, 0x67844790aa63cfd7, 0xdc0b9cfa97fe65c3,
        0xe8fe091869a82070, 0x62902bb2e413c6d1, 0x29f9f5001fb84f57, 0xbe1014796ef5f8be,
    ],
    [
        0x71feb53e9bdba19c, 0x251054f592ebb71c, 0xe1a57643a4bb284b, 0xa4ba6f87a45b739b,
        0x2c1fcade0b958c49, 0xbbb424cda9a3e360, 0x2ca647354c5f3f54, 0xc9277b64d152e084,
        0xdbc9ac97445eff17, 0x6f6cdf3198969f70, 0x1de29d14fa76d8f1, 0x73337458a8cc1d19,
    ],
    [
        0xb87e775e2fb3ab23, 0xf166a1c7a565c80b, 0xb24be06f426c747f, 0xc281e8c49482ce00,
        0x51974c3b3b726c2d, 0x87444cf8caf7d619, 0x7c362f827a580ced, 0x9567af14667647a0,
        0xcbf0473cbec54e37, 0xe3209dedeff4f620, 0xd43ad94e45a4c4ee, 0x976981ee73f41768,
    ],
    [
        0xef707a224e207258, 0x2fc779e10e6362ee, 0x29b5ee60ad8c891f, 0x96b37b39d8bfd667,
        0x877df68a8b22e733, 0x5c41746f562c8d9f, 0x0c9d76751052b71a, 0xfb3465341bf1c087,
        0xa0d14dc614d15eb1, 0xdc27d17136906fa6, 0x482e163b05ec397f, 0x0273a462992366ef,
    ],
]

INTERNAL_CONSTANTS = [
    0xa571418d95897b60, 0x8f32676574fcf6d3, 0x731102d4e3fb1bbe, 0x0330f08328a82d2b,
    0x7f0449b6557f785d, 0x62f06210658dcbcb, 0xd5a98af9f89c458b, 0x77ec69083a346385,
    0xef7ca48bbc27f890, 0x53e9652f61eac532, 0xa71c634abff4f0cc, 0xb16f5f0d7e28ea29,
    0xc9dde31d0a003ab2, 0x2ddadf9775902533, 0xe4fa73fb16408b47, 0x90242ebc00d2ee59,
    0xbb02dffd9f381982, 0xdea328364c50907c, 0x1395d3b924857cf8, 0x7d3ead0d5aec04e6,
    0xc2f12be3fed74668, 0x0ba3c338f8c3d285,
]


def external_layer(s):
    out = []
    for k in range(3):
        a, b, c, d = s[4 * k:4 * k + 4]
        out += [2 * a + 3 * b + c + d, a + 2 * b + 3 * c + d, a + b + 2 * c + 3 * d, 3 * a + b + c + 2 * d]
    sums = [out[j] + out[4 + j] + out[8 + j] for j in range(4)]
    return [(x + sums[i % 4]) % P for i, x in enumerate(out)]


def internal_layer(s):
    total = sum(s)
    return [(d * x + total) % P for d, x in zip(DIAGONAL, s)]


def full_round(s, constants):
    return external_layer([pow(x + c, 7, P) for x, c in zip(s, constants)])


def permute(state):
    s = external_layer(state)
    for r in range(4):
        s = full_round(s, EXTERNAL_CONSTANTS[r])
    for c in INTERNAL_CONSTANTS:
        s = internal_layer([pow(s[0] + c, 7, P)] + s[1:])
    for r in range(4, 8):
        s = full_round(s, EXTERNAL_CONSTANTS[r])
    return s


def hash_n_to_m_no_pad(inputs, m):
    """Sponge of rate 8: each chunk overwrites the first positions, then the state is permuted."""
    s = [0] * 12
    for i in range(0, len(inputs), 8):
        chunk = inputs[i:i + 8]
        s[:len(chunk)] = [x % P for x in chunk]
        s = permute(s)
    out = []
    while True:
        for x in s[:8]:
            out.append(x)
            if len(out) == m:
                return out
        s = permute(s)


def hash_to_quintic(inputs):
    return hash_n_to_m_no_pad(inputs, 5)


# ---- GF(p^5) = GF(p)[z] / (z^5 - 3), elements as five coefficients ----

def f_add(a, b):
    return [(x + y) % P for x, y in zip(a, b)]


def f_sub(a, b):
    return [(x - y) % P for x, y in zip(a, b)]


def f_mul(a, b):
    c = [0] * 9
    for i in range(5):
        for j in range(5):
            c[i + j] += a[i] * b[j]
    return [(c[k] + 3 * (c[k + 5] if k + 5 < 9 else 0)) % P for k in range(5)]


def small(v):
    return [v % P, 0, 0, 0, 0]


GAMMA = pow(3, (P - 1) // 5, P)  # z^p = GAMMA z


def frobenius(a, times):
    return [a[i] * pow(GAMMA, i * times, P) % P for i in range(5)]


def f_inv(a):
    """a^-1: the product of a's four other conjugates over its norm; 0 for 0."""
    conj = frobenius(a, 1)
    for t in (2, 3, 4):
        conj = f_mul(conj, frobenius(a, t))
    norm = f_mul(a, conj)[0]
    return [x * pow(norm, P - 2, P) % P for x in conj]


ZERO = small(0)
B = [0, 263, 0, 0, 0]  # the curve y^2 = x (x^2 + 2 x + b)

# ---- the group: the points (x, y) of the coset N + E[n], law P + Q + N, neutral N = (0, 0) ----

INFINITY = None


def curve_add(p1, p2):
    """Chord-and-tangent addition on y^2 = x^3 + 2 x^2 + b x (None is the point at infinity)."""
    if p1 is INFINITY:
        return p2
    if p2 is INFINITY:
        return p1
    (x1, y1), (x2, y2) = p1, p2
    if x1 == x2:
        if f_add(y1, y2) == ZERO:
            return INFINITY
        slope = f_add(f_add(f_mul(small(3), f_mul(x1, x1)), f_mul(small(4), x1)), B)
        slope = f_mul(slope, f_inv(f_add(y1, y1)))
    else:
        slope = f_mul(f_sub(y2, y1), f_inv(f_sub(x2, x1)))
    x3 = f_sub(f_sub(f_sub(f_mul(slope, slope), small(2)), x1), x2)
    return (x3, f_sub(f_mul(slope, f_sub(x1, x3)), y1))


NEUTRAL = (ZERO, ZERO)


def group_add(p1, p2):
    return curve_add(curve_add(p1, p2), NEUTRAL)


def multiply(k, point):
    result = NEUTRAL
    for bit in bin(k % N)[2:]:
        result = group_add(result, result)
        if bit == '1':
            result = group_add(result, point)
    return result


def encode(point):
    x, y = point
    return f_mul(y, f_inv(x))  # w = y / x; the neutral (0, 0) encodes to 0


X_G = [0xB2CA178ECF4453A1, 0x3C757788836D3EA4, 0x48D7F28A26DAFD0B, 0x1E0F15C7FD44C28E, 0x21FA7FFCC8252211]
GENERATOR = (X_G, f_mul(small(4), X_G))  # encodes to 4

# ---- scalars, keys and signatures ----


def scalar_le(v):
    return (v % N).to_bytes(40, 'little').hex()


def limbs_int(limbs):
    return sum(x << (64 * i) for i, x in enumerate(limbs))


def int_limbs(v):
    return [(v >> (64 * i)) & (2**64 - 1) for i in range(5)]


def limbs_le(limbs):
    return b''.join(x.to_bytes(8, 'little') for x in limbs).hex()


def scalar_from_seed(seed):
    h1 = hashlib.sha256(b'\x01' + seed).digest()
    h2 = hashlib.sha256(b'\x02' + seed).digest()
    return int.from_bytes(h1 + h2[:8], 'big') % N


def sign_with_nonce(sk, message, k):
    """s = k - e sk with e the challenge hash of Encode(k G) and the message; s then e, 80 bytes."""
    r = encode(multiply(k, GENERATOR))
    e = limbs_int(hash_to_quintic(r + message)) % N
    return scalar_le(k - e * sk) + scalar_le(e)


# ---- the vectors ----

def golden_inputs(count):
    return [i * 0x9E3779B97F4A7C15 % P for i in range(1, count + 1)]


SEED32 = bytes(range(32))
SCALAR_PAIRS = [
    (N - 1, N - 1),
    (N - 1, 1),
    (0, 1),
    (limbs_int([0xF2A74DE452E6B438, 0x6513270E269E0D37, 0x0C5C7FD0A6A3A450, 0xD23F0824128B2F33, 0x0C0C7408892F902B]),
     limbs_int([0x9531985D5D9DC9F8, 0xE8E25D940ED90475, 0x36F675CC81E74EF5, 0x1600A35A099950D8, 0x3586AA4D6F03675A])),
    (limbs_int([0x3D9C172411E20B8F, 0x8D116ECE1738F7D9, 0x0F21DDB66CAD4A26, 0x90C192CFD3AC94AF, 0x7946082E1FB17C23]),
     limbs_int([0xA170B33839263059, 0x953F48F1A09F76B5, 0x0FD630F1F29D0DA9, 0x95E60AF593BD04CF, 0x0658F14E658CDA14])),
]


def vectors():
    """(name, kind, value, files): 'numbers' is a run of integers that stands in that order in each
    file, 'hex' a lowercase hexadecimal text."""
    cpp = 'signer/tests/{}_test.cpp'.format
    mjs = 'signer/wasm/tests/arith.test.mjs'
    out = [
        ('Poseidon2 permutation of 0..11', 'numbers', permute(list(range(12))), [cpp('poseidon2'), mjs]),
        ('Poseidon2 permutation of p - 1 everywhere', 'numbers', permute([P - 1] * 12), [cpp('poseidon2')]),
    ]
    for count in (1, 8, 9, 16, 17):
        out.append((f'HashToQuinticExtension of {count} inputs', 'numbers', hash_to_quintic(golden_inputs(count)),
                    [cpp('poseidon2')]))
    out.append(('twelfth output of the sponge of 1, 2, 3', 'numbers', hash_n_to_m_no_pad([1, 2, 3], 12)[11:],
                [cpp('poseidon2')]))
    for name, seed, files in (('00..1f', SEED32, [cpp('keys'), mjs]), ('of 33 bytes 0xff', b'\xff' * 33, [cpp('keys'), mjs]),
                              ('64..a3', bytes(range(0x64, 0xA4)), [cpp('keys')])):
        out.append((f'private scalar of the seed {name}', 'hex', scalar_le(scalar_from_seed(seed)), files))
    for a, b in SCALAR_PAIRS:
        row = int_limbs(a) + int_limbs(b) + int_limbs((a + b) % N) + int_limbs((a - b) % N) + int_limbs(a * b % N)
        out.append((f'sum, difference and product of the scalars {a:#x} and {b:#x}', 'numbers', row, [cpp('scalar')]))
    out.append(('2^320 - 1 modulo n', 'numbers', int_limbs((2**320 - 1) % N), [cpp('scalar')]))
    for k in (2, 3, 4, 5, 7, 10):
        w = encode(multiply(k, GENERATOR))
        out.append((f'{k} G', 'numbers', w, [cpp('curve')] + ([mjs] if k >= 4 else [])))
        if k in (2, 3):
            out.append((f'{k} G as bytes', 'hex', limbs_le(w), [cpp('curve'), mjs]))
    out.append(('-2 G', 'numbers', encode(multiply(N - 2, GENERATOR)), [cpp('curve')]))
    big = 0x2827262524232221201F1E1D1C1B1A191817161514131211100F0E0D0C0B0A090807060504030201
    out.append(('k G for k = 0x2827..0201', 'hex', limbs_le(encode(multiply(big, GENERATOR))), [mjs]))
    for name, k in (('(n - 2^64) G', N - 2**64), ('2^40 G', 2**40), ('2^80 G', 2**80), ('2^280 G', 2**280)):
        out.append((name, 'numbers', encode(multiply(k, GENERATOR)), [mjs]))
    out.append(('signature of [1, 2, 3, 4, 5] by the key of the seed 00..1f with the nonce 2', 'hex',
                sign_with_nonce(scalar_from_seed(SEED32), [1, 2, 3, 4, 5], 2), [cpp('schnorr'), mjs]))
    return out


NUMBER = re.compile(r'(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)(?:ull|ULL|u|n)?(?![\w.])')
ADJACENT_LITERALS = re.compile(r"[\"']\s*\+?\s*[\"']")


def contains_run(haystack, run):
    return any(haystack[i:i + len(run)] == run for i in range(len(haystack) - len(run) + 1))


def check(root):
    texts = {}
    missing = 0
    for name, kind, value, files in vectors():
        for f in files:
            if f not in texts:
                raw = (root / f).read_text()
                # Adjacent string literals (C++ "a" "b", JavaScript 'a' + 'b') read as one.
                texts[f] = ([int(t, 0) for t in NUMBER.findall(raw)], ADJACENT_LITERALS.sub('', raw).lower())
            numbers, joined = texts[f]
            if not (contains_run(numbers, value) if kind == 'numbers' else value in joined):
                missing += 1
                print(f'missing in {f}: {name}')
    print(f'{missing} known answers are missing from the tests' if missing else 'every known answer stands in the tests')
    return missing == 0


def main():
    if '--check' in sys.argv[1:]:
        return 0 if check(pathlib.Path(__file__).resolve().parents[2]) else 1
    for name, kind, value, _ in vectors():
        print(f'{name}:\n  ' + (value if kind == 'hex' else ', '.join(f'0x{x:016X}' for x in value)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
