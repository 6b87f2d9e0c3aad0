#!/usr/bin/env python3
"""Golden files of the template patches, made independently of the program.

Each case takes a template of data/system and applies the patch rules of the block files as
written down for the recording (checksum, VARS references, placeholders, VARS fields, sizes, the
OB1 patch), coded here anew; the generated words of the call code are written out by hand.
Run from the repository root: python3 tests/recording/mc7golden/erzeugen.py
"""
import os
import struct

WURZEL = os.path.join(os.path.dirname(__file__), '..', '..', '..')
SYSTEM = os.path.join(WURZEL, 'data', 'system')
ZIEL = os.path.dirname(__file__)


def lesen(pfad):
    with open(pfad, 'rb') as f:
        return bytearray(f.read())


def be16(b, i):
    return b[i] << 8 | b[i + 1]


def setze16(b, i, v):
    b[i] = (v >> 8) & 0xFF
    b[i + 1] = v & 0xFF


def setze32(b, i, v):
    setze16(b, i, v >> 16)
    setze16(b, i + 2, v & 0xFFFF)


def le16(b, i):
    return b[i] | b[i + 1] << 8


def setzele16(b, i, v):
    b[i] = v & 0xFF
    b[i + 1] = (v >> 8) & 0xFF


TABELLE = []
for i in range(256):
    c = i << 8
    for _ in range(8):
        c = ((c << 1) ^ 0x9003) if c & 0x8000 else (c << 1)
        c &= 0xFFFF
    TABELLE.append(c)


def crc(daten, c=0):
    for x in daten:
        c = (TABELLE[((c >> 8) ^ x) & 0xFF] ^ (c << 8)) & 0xFFFF
    return c


def pruefsumme(b):
    code = be16(b, 34)
    c = crc(bytes([(b[3] >> 6) & 1, b[5], b[34], b[35]]) + bytes(b[36:36 + code]))
    c = c or 1
    laenge = struct.unpack('>I', bytes(b[8:12]))[0]
    setze16(b, laenge - 10, c)
    return b


def worte(*w):
    return b''.join(struct.pack('>H', x) for x in w)


def vars_verweise(b, vars_db):
    i = 0
    while i + 6 <= len(b):
        if be16(b, i) == 0x10B1 and be16(b, i + 2) == 0x2001 and be16(b, i + 4) == 0x10B2:
            if vars_db <= 255:
                b[i + 3] = vars_db
            else:
                setze16(b, i + 2, 0xFB78)
                setze16(b, i + 4, vars_db)
        i += 1


def fc(vorlage, nummer, vars_db):
    b = lesen(vorlage)
    vars_verweise(b, vars_db)
    setze16(b, 6, nummer)
    return pruefsumme(b)


def main(vorlage, nummer, vars_db, aufruf, trigger):
    b = lesen(vorlage)
    vars_verweise(b, vars_db)
    p1 = bytes(b).find(bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF]))
    p2 = bytes(b).find(bytes([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF]))
    assert p1 > 0 and p2 > p1
    mehr = len(aufruf) + len(trigger) - 16
    setze32(b, 8, struct.unpack('>I', bytes(b[8:12]))[0] + mehr)
    setze16(b, 34, be16(b, 34) + mehr)
    setze16(b, 6, nummer)
    neu = bytearray(b[:p1] + aufruf + b[p1 + 8:p2] + trigger + b[p2 + 8:])
    return pruefsumme(neu)


def vars_db(vorlage, nummer, ring_bytes, satz, daten, ring_dbs, start_bedingung, intervall,
            offline=False, start=None, stopp=None):
    b = lesen(vorlage)
    setze16(b, 6, nummer)
    d = 36
    setze16(b, d + 4, ring_dbs[0])
    ende = ring_bytes - (1 if ring_bytes % satz else 0)
    setze32(b, d + 12, 0x84000000 + 8 * ende)
    setze16(b, d + 18, daten)
    b[d + 60] = 0 if start_bedingung else 1
    setze32(b, d + 62, intervall)
    if offline:
        for k, db in enumerate(ring_dbs[1:]):
            setze16(b, d + 72 + 2 * k, db)
        for versatz, zeit in ((122, start), (130, stopp)):
            if zeit:
                jahr, monat, tag, stunde, minute = zeit
                b[d + versatz] = jahr - 2000
                b[d + versatz + 1] = monat
                b[d + versatz + 2] = tag
                b[d + versatz + 4] = stunde
                b[d + versatz + 5] = minute
                b[d + versatz + 6] = 0
    return pruefsumme(b)


def groesse(vorlage, nummer, neu):
    b = lesen(vorlage)
    c = be16(b, 34)
    setze16(b, 6, nummer)
    setze32(b, 8, len(b) - c + neu)
    setze16(b, 34, neu)
    setzele16(b, 36 + c + 15, neu)
    return pruefsumme(bytearray(b[:36] + bytes(neu) + b[36 + c:]))


def permanent_vars(vorlage, nummer, proDB, dbs):
    b = lesen(vorlage)
    setze16(b, 6, nummer)
    setze16(b, 36 + 8, proDB)
    setze16(b, 36 + 14, len(dbs))
    for k, db in enumerate(dbs):
        setze16(b, 36 + 16 + 2 * k, db)
    return pruefsumme(b)


def ob1(eingabe, main_fc):
    b = lesen(eingabe)
    stempel = (le16(b, 20) + 1) & 0xFFFF
    setzele16(b, 20, stempel)
    if main_fc < 256:
        einfuegen = worte(0x3D00 + main_fc, 0x700B, 0x0002)
    else:
        einfuegen = worte(0xFB70, main_fc, 0x700B, 0x0002)
    n = len(einfuegen)
    code_alt = be16(b, 34)
    laenge_alt = struct.unpack('>I', bytes(b[8:12]))[0]
    b[laenge_alt - 28:laenge_alt - 20] = b'zantro7z'
    b[laenge_alt - 20:laenge_alt - 12] = b'zykgen01'
    e = 36 + code_alt
    l1, l2 = le16(b, e + 3), le16(b, e + 5)
    t = e + 7 + l1 + l2
    t += t % 2
    n1 = le16(b, t)
    if n1:
        setzele16(b, t + 2, le16(b, t + 2) + n)
        n2_ort = t + 2 + 2 * n1
        for k in range(le16(b, n2_ort)):
            o = n2_ort + 2 + 2 * k
            setzele16(b, o, le16(b, o) + n // 2)
    setze16(b, 34, code_alt + n)
    setze32(b, 8, laenge_alt + n)
    return pruefsumme(bytearray(b[:36] + einfuegen + b[36:]))


def schreiben(name, b):
    with open(os.path.join(ZIEL, name), 'wb') as f:
        f.write(b)


def s(ordner, name):
    return os.path.join(SYSTEM, ordner, name)


# Call code, word by word: MW 4 (WORD FC 23) and E 0.0 (BOOL FC 21, the last signal, bit 0).
AUFRUF_A = worte(0x1001, 0x4160, 0x0012, 0x3003, 0xFFFF, 0x7E66, 0x0013, 0x3D17, 0x700B, 0x0006,
                 0x8300, 0x0020, 0x8700, 0x0098, 0x1002,
                 0x1001, 0x4160, 0x0012, 0x681D, 0x4161, 0x0012, 0x681D, 0x4162, 0x0012, 0x3D15,
                 0x700B, 0x0008, 0x8100, 0x0000, 0x8700, 0x0091, 0x8700, 0x0092, 0x1002)
# ED 4 (DWORD FC 301) and DB5.DBW0 (WORD FC 300).
AUFRUF_B = worte(0x1001, 0x4160, 0x0012, 0xFB70, 0x012D, 0x700B, 0x0004, 0x8100, 0x0020, 0x1002,
                 0x1001, 0x4160, 0x0012, 0x2005, 0x7E42, 0x0000, 0x7E66, 0x0013, 0x3003, 0xFFFF,
                 0x7E66, 0x0015, 0xFB70, 0x012C, 0x700B, 0x0006, 0x8700, 0x0098, 0x8700, 0x0098,
                 0x1002)
# Trigger out of "U M 20.0 / BEB": the final BEB replaced by AUF DB 255, = DBX 60.0, NOT, BEB.
TRIGGER_B = worte(0x0030, 0x0014, 0x20FF, 0x4140, 0x003C, 0x682D, 0x0500)
# Permanent sample code, one byte signal MB 130, VARS 45.
PERMANENT = worte(0x202D, 0x7E42, 0x0004, 0x2903, 0x7E67, 0x0006, 0x7E31, 0x0082, 0xFB68, 0x0000,
                  0xBAE4, 0x0006, 0x202D, 0x7E42, 0x0004, 0x3007, 0x0001, 0x7900, 0x7E46, 0x0004)
OHNE_TRIGGER = bytes([0xFF] * 8)

schreiben('FC5_BOOL_21_VARS30.MC7', fc(s('MC7', 'FC5.MC7'), 21, 30))
schreiben('FC3_WORD_300_VARS256.MC7', fc(s('MC7', 'FC3.MC7'), 300, 256))
schreiben('FC1_MAIN_20_VARS30.MC7', main(s('MC7', 'FC1.MC7'), 20, 30, AUFRUF_A, OHNE_TRIGGER))
schreiben('FC1_OFF_MAIN_256_VARS255.MC7', main(s('mc7_off', 'FC1.MC7'), 256, 255, AUFRUF_B, TRIGGER_B))
schreiben('DB1_VARS30.MC7', vars_db(s('MC7', 'DB1.MC7'), 30, 988, 13, 3, [31], False, 50))
schreiben('DB1_OFF_VARS255.MC7', vars_db(s('mc7_off', 'DB1.MC7'), 255, 988, 21, 11, [40, 41, 42], True, 0,
                                         offline=True, start=(2026, 12, 13, 10, 21), stopp=(2026, 12, 13, 10, 23)))
schreiben('DB2_31_988.MC7', groesse(s('MC7', 'DB2.MC7'), 31, 988))
schreiben('DB10_44_8000.MC7', groesse(s('MC7_2', 'DB10.MC7'), 44, 8000))
schreiben('DB1_PERM_45.MC7', permanent_vars(s('MC7_2', 'DB1.MC7'), 45, 3995, [40, 41, 43]))
schreiben('FC1_PERM_46_VARS45.MC7', main(s('MC7_2', 'FC1.MC7'), 46, 45, PERMANENT, OHNE_TRIGGER))
schreiben('OB1_MAIN255.MC7', ob1(os.path.join(ZIEL, 'OB1_eingabe.MC7'), 255))
schreiben('OB1_MAIN256.MC7', ob1(os.path.join(ZIEL, 'OB1_eingabe.MC7'), 256))
