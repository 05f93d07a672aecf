#!/usr/bin/python3
"""Writes the KeePass 2 databases the KDBX tests read, from entries.xml, and
reads each back with pykeepass to show it sound.

  make_fixtures.py write DIR    every fixture into DIR
  make_fixtures.py verify DIR   each sound fixture in DIR opened by pykeepass
  make_fixtures.py large FILE N a KDBX 4 (Argon2d, AES-256, gzip) of N entries

Each fixture's protected values are encrypted with its inner stream in
document order, history included. Key derivation costs are kept small, so
that the tests run fast. Twofish comes from Botan 2 through its C interface,
since neither Python library has it.
"""
import ctypes
import gzip
import hashlib
import hmac
import os
import struct
import sys
import xml.etree.ElementTree as ET
from base64 import b64encode

from argon2.low_level import Type, hash_secret_raw
from Cryptodome.Cipher import ChaCha20, Salsa20
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "fixture pass"
KEY_FILE = "keyfile-v2.keyx"

CIPHERS = {
    "aes": bytes.fromhex("31c1f2e6bf714350be5805216afc5aff"),
    "chacha20": bytes.fromhex("d6038a2b8b6f4cb5a524339a31dbb59a"),
    "twofish": bytes.fromhex("ad68f29f576f4bb9a36ad47af965346c"),
}
KDFS = {
    "aeskdf": bytes.fromhex("c9d9f39a628a4460bf740d08c18a4fea"),
    "argon2d": bytes.fromhex("ef636ddf8c29444b91f7a9a403e30a0c"),
    "argon2id": bytes.fromhex("9e298b1956db4773b23dfc3ec6f0a1e6"),
}
SALSA_NONCE = bytes.fromhex("e830094b97205d2a")

# name: (version, cipher, kdf, gzip, inner stream, key file)
SOUND = {
    "kdbx3-aeskdf-aes-salsa20-gzip": (3, "aes", "aeskdf", True, "salsa20", False),
    "kdbx3-aeskdf-twofish-salsa20-none": (3, "twofish", "aeskdf", False, "salsa20", False),
    "kdbx3-aeskdf-chacha20-salsa20-gzip": (3, "chacha20", "aeskdf", True, "salsa20", False),
    "kdbx4-argon2d-aes-chacha20-gzip": (4, "aes", "argon2d", True, "chacha20", False),
    "kdbx4-argon2id-chacha20-chacha20-none": (4, "chacha20", "argon2id", False, "chacha20", False),
    "kdbx4-aeskdf-twofish-chacha20-gzip": (4, "twofish", "aeskdf", True, "chacha20", False),
    "kdbx4-argon2d-aes-keyfile": (4, "aes", "argon2d", True, "chacha20", True),
}


def botan_twofish_cbc(key, iv, data):
    lib = ctypes.CDLL("libbotan-2.so.19")
    cipher = ctypes.c_void_p()
    assert lib.botan_cipher_init(ctypes.byref(cipher), b"Twofish/CBC/PKCS7", 0) == 0
    assert lib.botan_cipher_set_key(cipher, key, ctypes.c_size_t(len(key))) == 0
    assert lib.botan_cipher_start(cipher, iv, ctypes.c_size_t(len(iv))) == 0
    out = ctypes.create_string_buffer(len(data) + 32)
    written, consumed = ctypes.c_size_t(), ctypes.c_size_t()
    assert lib.botan_cipher_update(cipher, 1, out, ctypes.c_size_t(len(out)), ctypes.byref(written),
                                   data, ctypes.c_size_t(len(data)), ctypes.byref(consumed)) == 0
    lib.botan_cipher_destroy(cipher)
    return out.raw[:written.value]


def encrypt(cipher, key, iv, data):
    if cipher == "chacha20":
        return ChaCha20.new(key=key, nonce=iv).encrypt(data)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(data) + padder.finalize()
    if cipher == "aes":
        enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        return enc.update(padded) + enc.finalize()
    return botan_twofish_cbc(key, iv, data)


def variant_dict(items):
    out = struct.pack("<H", 0x0100)
    for kind, name, value in items:
        name = name.encode()
        out += struct.pack("<Bi", kind, len(name)) + name + struct.pack("<i", len(value)) + value
    return out + b"\x00"


def kdf_params(kdf, seed, rounds=2000, memory=1 << 20, iterations=2, parallelism=2):
    if kdf == "aeskdf":
        return {"kind": kdf, "seed": seed, "rounds": rounds}
    return {"kind": kdf, "seed": seed, "memory": memory, "iterations": iterations,
            "parallelism": parallelism}


def kdf_dictionary(p):
    if p["kind"] == "aeskdf":
        return variant_dict([(0x42, "$UUID", KDFS["aeskdf"]), (0x05, "R", struct.pack("<Q", p["rounds"])),
                             (0x42, "S", p["seed"])])
    return variant_dict([(0x42, "$UUID", KDFS[p["kind"]]), (0x42, "S", p["seed"]),
                         (0x04, "P", struct.pack("<I", p["parallelism"])),
                         (0x05, "M", struct.pack("<Q", p["memory"])),
                         (0x05, "I", struct.pack("<Q", p["iterations"])),
                         (0x04, "V", struct.pack("<I", 0x13))])


def transform(p, composite):
    if p["kind"] == "aeskdf":
        enc = Cipher(algorithms.AES(p["seed"]), modes.ECB()).encryptor()
        block = composite
        for _ in range(p["rounds"]):
            block = enc.update(block)
        return hashlib.sha256(block).digest()
    return hash_secret_raw(composite, p["seed"], time_cost=p["iterations"],
                           memory_cost=p["memory"] // 1024, parallelism=p["parallelism"],
                           hash_len=32, type=Type.D if p["kind"] == "argon2d" else Type.ID)


def key_file_key():
    data = ET.parse(os.path.join(HERE, KEY_FILE)).getroot().find("Key/Data").text
    return bytes.fromhex("".join(data.split()))


def composite_key(with_key_file):
    parts = hashlib.sha256(PASSWORD.encode()).digest()
    if with_key_file:
        parts += key_file_key()
    return hashlib.sha256(parts).digest()


class InnerStream:
    def __init__(self, kind, key):
        if kind == "salsa20":
            self.cipher = Salsa20.new(key=hashlib.sha256(key).digest(), nonce=SALSA_NONCE)
        else:
            h = hashlib.sha512(key).digest()
            self.cipher = ChaCha20.new(key=h[:32], nonce=h[32:44])

    def apply(self, data):
        return self.cipher.encrypt(data)


def protected_xml(tree_root, stream, version):
    root = ET.fromstring(ET.tostring(tree_root))
    if version == 3:
        # KDBX 3.1 keeps attachments in the XML.
        meta = root.find("Meta")
        binaries = ET.SubElement(meta, "Binaries")
        binary = ET.SubElement(binaries, "Binary", {"ID": "0"})
        binary.text = b64encode(b"attachment bytes").decode()
    for element in root.iter():
        if element.get("Protected") == "True":
            element.text = b64encode(stream.apply((element.text or "").encode())).decode()
    return ET.tostring(root, encoding="utf-8", xml_declaration=True)


def hashed_blocks(data, size=4096):
    out = b""
    index = 0
    for at in range(0, len(data), size):
        chunk = data[at:at + size]
        out += struct.pack("<I", index) + hashlib.sha256(chunk).digest() + struct.pack("<I", len(chunk)) + chunk
        index += 1
    return out + struct.pack("<I", index) + b"\x00" * 32 + struct.pack("<I", 0)


def hmac_blocks(data, hmac_base, size=4096):
    out = b""
    chunks = [data[at:at + size] for at in range(0, len(data), size)] + [b""]
    for index, chunk in enumerate(chunks):
        key = hashlib.sha512(struct.pack("<Q", index) + hmac_base).digest()
        mac = hmac.new(key, struct.pack("<Q", index) + struct.pack("<I", len(chunk)) + chunk,
                       hashlib.sha256).digest()
        out += mac + struct.pack("<I", len(chunk)) + chunk
    return out


def field3(kind, value):
    return struct.pack("<BH", kind, len(value)) + value


def field4(kind, value):
    return struct.pack("<BI", kind, len(value)) + value


def build(version, cipher, kdf, compress, inner, with_key_file, xml_root, kdf_override=None,
          payload_override=None):
    master_seed = os.urandom(32)
    iv = os.urandom(12 if cipher == "chacha20" else 16)
    params = kdf_override or kdf_params(kdf, os.urandom(32))
    stream_key = os.urandom(32 if version == 3 else 64)
    if version == 3:
        start = os.urandom(32)
        header = struct.pack("<III", 0x9AA2D903, 0xB54BFB67, 0x00030001)
        header += field3(2, CIPHERS[cipher]) + field3(3, struct.pack("<I", int(compress)))
        header += field3(4, master_seed) + field3(5, params["seed"])
        header += field3(6, struct.pack("<Q", params["rounds"])) + field3(7, iv)
        header += field3(8, stream_key) + field3(9, start)
        header += field3(10, struct.pack("<I", 2 if inner == "salsa20" else 3)) + field3(0, b"\r\n\r\n")
    else:
        header = struct.pack("<III", 0x9AA2D903, 0xB54BFB67, 0x00040000)
        header += field4(2, CIPHERS[cipher]) + field4(3, struct.pack("<I", int(compress)))
        header += field4(4, master_seed) + field4(7, iv) + field4(11, kdf_dictionary(params))
        header += field4(0, b"\r\n\r\n")
    if kdf_override:
        return header + b"\x00" * 64
    transformed = transform(params, composite_key(with_key_file))
    key = hashlib.sha256(master_seed + transformed).digest()
    xml = payload_override or protected_xml(xml_root, InnerStream(inner, stream_key), version)
    if version == 3:
        content = gzip.compress(xml) if compress else xml
        return header + encrypt(cipher, key, iv, start + hashed_blocks(content))
    hmac_base = hashlib.sha512(master_seed + transformed + b"\x01").digest()
    inner_header = field4(1, struct.pack("<I", 3 if inner == "chacha20" else 2)) + field4(2, stream_key)
    inner_header += field4(3, b"\x01attachment bytes") + field4(0, b"")
    plain = inner_header + xml
    content = gzip.compress(plain) if compress else plain
    header_key = hashlib.sha512(b"\xff" * 8 + hmac_base).digest()
    header_hmac = hmac.new(header_key, header, hashlib.sha256).digest()
    return header + hashlib.sha256(header).digest() + header_hmac + hmac_blocks(
        encrypt(cipher, key, iv, content), hmac_base)


def template():
    return ET.parse(os.path.join(HERE, "entries.xml")).getroot()


def write(directory):
    os.makedirs(directory, exist_ok=True)
    root = template()
    for name, (version, cipher, kdf, compress, inner, key_file) in SOUND.items():
        with open(os.path.join(directory, name + ".kdbx"), "wb") as f:
            f.write(build(version, cipher, kdf, compress, inner, key_file, root))
    # Refused before any key is derived: the header alone matters.
    refused = {
        "refused-argon2-memory": (4, kdf_params("argon2d", os.urandom(32), memory=8 << 30)),
        "refused-argon2-iterations": (4, kdf_params("argon2d", os.urandom(32), iterations=10 ** 9)),
        "refused-aeskdf-rounds": (3, kdf_params("aeskdf", os.urandom(32), rounds=1 << 40)),
    }
    for name, (version, params) in refused.items():
        with open(os.path.join(directory, name + ".kdbx"), "wb") as f:
            f.write(build(version, "aes", params["kind"], True, "chacha20", False, root, kdf_override=params))
    # A sound database whose content inflates past any real one.
    bomb_xml = b"<?xml version=\"1.0\"?><KeePassFile>" + b" " * (16 << 20) + b"</KeePassFile>"
    with open(os.path.join(directory, "refused-gzip-bomb.kdbx"), "wb") as f:
        f.write(build(4, "aes", "argon2d", True, "chacha20", False, root, payload_override=bomb_xml))


def entry_fields(entry):
    return (entry.title, entry.username, entry.password, entry.url, entry.notes, entry.otp)


def verify(directory):
    from pykeepass import PyKeePass
    expected = {}
    for entry in template().iter("Entry"):
        fields = {s.find("Key").text: s.find("Value").text or "" for s in entry.findall("String")}
        if entry.find("History") is not None or fields.get("Title") == "Bank":
            expected[fields["Title"]] = (fields.get("Title"), fields.get("UserName"), fields.get("Password"),
                                         fields.get("URL"), fields.get("Notes"), fields.get("otp"))
    failures = 0
    for name, spec in SOUND.items():
        path = os.path.join(directory, name + ".kdbx")
        keyfile = os.path.join(HERE, KEY_FILE) if spec[5] else None
        db = PyKeePass(path, password=PASSWORD, keyfile=keyfile)
        got = {e.title: entry_fields(e) for e in db.entries}
        history = [h.password for e in db.entries for h in e.history]
        ok = got == expected and history == ["an older password"] and db.version == (spec[0], 0 if spec[0] == 4 else 1)
        print(("ok   " if ok else "FAIL ") + name)
        if not ok:
            print("  got", got, history, db.version, "\n  want", expected)
            failures += 1
    return failures


def large(path, count):
    root = ET.fromstring("<KeePassFile><Meta><Generator>bench</Generator></Meta><Root><Group>"
                         "<Name>Root</Name></Group></Root></KeePassFile>")
    group = root.find("Root/Group")
    for i in range(count):
        entry = ET.SubElement(group, "Entry")
        for key, value, protect in (("Title", "Site %d" % i, False), ("UserName", "user%d@example.org" % i, False),
                                    ("Password", "p-%d_Ab3!é" % i, True),
                                    ("URL", "https://site%d.example.com/login" % i, False),
                                    ("Notes", "Recovery codes:\n%d %d" % (i, i * 7) if i % 10 == 9 else "", False)):
            string = ET.SubElement(entry, "String")
            ET.SubElement(string, "Key").text = key
            value_element = ET.SubElement(string, "Value", {"Protected": "True"} if protect else {})
            value_element.text = value
    with open(path, "wb") as f:
        f.write(build(4, "aes", "argon2d", True, "chacha20", False, root))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "verify":
        sys.exit(1 if verify(sys.argv[2]) else 0)
    elif sys.argv[1] == "large":
        large(sys.argv[2], int(sys.argv[3]))
