#!/usr/bin/env python3
"""Writes the damaged-data corpus: one directory per case, each a data
directory as another program, a copied disk or a crash may leave it.

What git cannot hold (FIFOs, directories under a data file's name, symbolic
links, files of megabytes) is listed in the case's `.generate` file and made
by the corpus test in its copy of the case:

    fifo NAME                 a FIFO
    dir NAME                  a directory
    symlink NAME TARGET       a symbolic link; "@outside/" names the outside directory
    records NAME SIZE COUNT   COUNT records of SIZE bytes ("Name k", blank-padded)
    lines NAME COUNT          COUNT short CR LF lines and a Ctrl-Z

Run it from anywhere; it rewrites tests/corpus/*/ (this script stays)."""
import os
import random
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def pad(text, width, fill=b" "):
    data = text if isinstance(text, bytes) else text.encode("latin-1")
    return (data + fill * width)[:width]


def person(name, street="1 Main St", city="Salem", state="MA", zip_="01970", phone="555-0100", n1="", n2=""):
    return (pad(name, 30) + pad(street, 30) + pad(city, 20) + pad(state, 2) + pad(zip_, 10) + pad(phone, 18)
            + pad(n1, 43) + pad(n2, 43))


SENDER = person("Writer Wendy", "9 Quill Lane", "Inkton", "IN", "46000", "555-0199", "sender note", "")
NAMES = ["Smith John", "Adams Amy", "Zeta Zed"]


def recipients(names=NAMES):
    dat = b"".join(person(n, n2="note of " + n) for n in names)
    idx = b"".join(pad(n, 30) for n in names)
    return dat, idx


def letter_record(description, file_name):
    return pad(description, 50) + pad(file_name, 12)


LETTER = b"Dear <NAME>,\r\n\r\nWe write from <MYNOTE1> about <STREET>.\r\n<DATE>\r\n\x1a"


def normal():
    dat, idx = recipients()
    return {
        "user.dat": SENDER,
        "recip.dat": dat,
        "recip.idx": idx,
        "letter.idx": letter_record("First letter", "1.frm") + letter_record("Second letter", "2.frm"),
        "1.frm": LETTER,
        "2.frm": b"Short one\r\n\x1a",
    }


def with_(**changes):
    files = normal()
    for key, value in changes.items():
        name = key.replace("_dat", ".dat").replace("_idx", ".idx").replace("_frm", ".frm")
        if name.startswith("f") and name[1:].split(".")[0].isdigit():
            name = name[1:]
        if value is None:
            files.pop(name, None)
        else:
            files[name] = value
    return files


def one_letter(frm_bytes, name="1.frm"):
    files = normal()
    files["letter.idx"] = letter_record("Odd letter", name)
    files.pop("2.frm")
    if frm_bytes is None:
        files.pop("1.frm")
    else:
        files["1.frm"] = frm_bytes
    return files


def named_letter(name_field):
    files = normal()
    files["letter.idx"] = pad(b"Strange name", 50) + pad(name_field, 12)
    return files


rng = random.Random(1637)


def garbage(n):
    return bytes(rng.randrange(256) for _ in range(n))


dat, idx = recipients()
CASES = {
    "empty-directory": ({}, []),
    "sender-only": ({"user.dat": SENDER}, []),
    "normal": (normal(), []),
    "user-short": (with_(user_dat=SENDER[:100]), []),
    "user-long": (with_(user_dat=SENDER + b"tail" * 50), []),
    "user-zero-length": (with_(user_dat=b""), []),
    "user-fifo": (with_(user_dat=None), ["fifo user.dat"]),
    "user-link-to-tty": (with_(user_dat=None), ["symlink user.dat /dev/tty"]),
    "user-directory": (with_(user_dat=None), ["dir user.dat"]),
    "user-dangling-link": (with_(user_dat=None), ["symlink user.dat gone.dat"]),
    "user-binary": (with_(user_dat=garbage(196)), []),
    "recip-odd-size-half-up": (with_(recip_dat=dat[:196 + 98 + 1], recip_idx=idx[:60]), []),
    "recip-half-to-even": (with_(recip_dat=dat[:294], recip_idx=idx[:60]), []),
    "recip-truncated-record": (with_(recip_dat=dat[:196 * 2 + 50], recip_idx=idx[:60]), []),
    "recip-zero-length": (with_(recip_dat=b""), []),
    "recip-huge": (with_(recip_dat=None, recip_idx=None),
                   ["records recip.dat 196 40000", "records recip.idx 30 40000"]),
    "recip-exactly-the-limit": (with_(recip_dat=None, recip_idx=None),
                                ["records recip.dat 196 32767", "records recip.idx 30 32767"]),
    "index-shorter": (with_(recip_idx=idx[:30]), []),
    "index-longer": (with_(recip_idx=idx + pad("Ghost Gary", 30)), []),
    "index-different": (with_(recip_idx=pad("Other One", 30) + pad("Other Two", 30) + pad("Other Three", 30)), []),
    "index-missing": (with_(recip_idx=None), []),
    "index-odd-length": (with_(recip_idx=idx + b"xyz"), []),
    "index-zero-length": (with_(recip_idx=b""), []),
    "index-huge": (with_(recip_idx=None), ["records recip.idx 30 40000"]),
    "index-fifo": (with_(recip_idx=None), ["fifo recip.idx"]),
    "index-directory": (with_(recip_idx=None), ["dir recip.idx"]),
    "recip-missing-index-present": (with_(recip_dat=None), []),
    "recip-directory": (with_(recip_dat=None), ["dir recip.dat"]),
    "recip-fifo": (with_(recip_dat=None), ["fifo recip.dat"]),
    "recip-dangling-link": (with_(recip_dat=None), ["symlink recip.dat gone.dat"]),
    "recip-link-to-tty": (with_(recip_dat=None), ["symlink recip.dat /dev/tty"]),
    "recip-link-out": (with_(recip_dat=None), ["symlink recip.dat @outside/recip.dat"]),
    "fields-nul-bytes": (with_(recip_dat=person("Nul\0Name", "\0\0\0", n1="a\0b") * 2,
                               recip_idx=pad("Nul\0Name", 30) * 2), []),
    "fields-ctrl-z": (with_(recip_dat=person("Ctrl\x1aZed", "\x1a street", n2="\x1a\x1a") * 2,
                            recip_idx=pad("Ctrl\x1aZed", 30) * 2), []),
    "fields-byte-255": (with_(recip_dat=person("Ff\xffName", "\xff\xff", city="\xff", n1="<NAME>\xff") * 2,
                              recip_idx=pad("Ff\xffName", 30) * 2), []),
    "fields-placeholders": (with_(recip_dat=person("<NAME> <NAME>", "<STREET>", n1="<DATE><NOTE1>") * 2,
                                  recip_idx=pad("<NAME> <NAME>", 30) * 2), []),
    "recip-binary-garbage": (with_(recip_dat=garbage(196 * 3 + 17), recip_idx=garbage(91)), []),
    "letters-odd-size": (with_(letter_idx=normal()["letter.idx"] + b"half a record"), []),
    "letters-truncated-record": (with_(letter_idx=normal()["letter.idx"][:62 + 40]), []),
    "letters-zero-length": (with_(letter_idx=b""), []),
    "letters-huge": (with_(letter_idx=None), ["records letter.idx 62 40000"]),
    "letters-fifo": (with_(letter_idx=None), ["fifo letter.idx"]),
    "letters-binary-garbage": (with_(letter_idx=garbage(62 * 3)), []),
    "letter-name-dotdot": (named_letter(b"../1.frm"), []),
    "letter-name-slash": (named_letter(b"sub/1.frm"), []),
    "letter-name-absolute": (named_letter(b"/etc/hosts"), []),
    "letter-name-star": (named_letter(b"*.frm"), []),
    "letter-name-question": (named_letter(b"?.frm"), []),
    "letter-name-device-colon": (named_letter(b"lpt1:"), []),
    "letter-name-device-plain": (named_letter(b"con"), []),
    "letter-name-blanks": (named_letter(b" " * 12), []),
    "letter-name-nul-bytes": (named_letter(b"\0" * 12), []),
    "letter-name-backslash": (named_letter(b"..\\1.frm"), []),
    "frm-lf-only": (one_letter(b"Dear <NAME>,\nline two\n\nend\n\x1a"), []),
    "frm-lone-cr": (one_letter(b"Dear <NAME>,\rline two\r\rend\r\x1a"), []),
    "frm-no-ctrl-z": (one_letter(b"Dear <NAME>,\r\nno end mark\r\n"), []),
    "frm-ctrl-z-first": (one_letter(b"\x1aDear <NAME>,\r\n"), []),
    "frm-zero-length": (one_letter(b""), []),
    "frm-line-5000": (one_letter(b"Dear <NAME>, " + b"word " * 1000 + b"\r\n\x1a"), []),
    "frm-line-50000": (one_letter(b"x" * 50000 + b"\r\n\x1a"), []),
    "frm-2000-lines": (one_letter(b"".join(b"line %d <NAME>\r\n" % i for i in range(2000)) + b"\x1a"), []),
    "frm-nul-bytes": (one_letter(b"Dear\0<NAME>\0\r\n\0\0\r\n\x1a"), []),
    "frm-byte-255": (one_letter(b"AB\xffCD EF\r\n\xff\xff\r\n\x1a"), []),
    "frm-binary-garbage": (one_letter(garbage(3000)), []),
    "frm-missing": (one_letter(None), []),
    "frm-directory": (one_letter(None), ["dir 1.frm"]),
    "frm-fifo": (one_letter(None), ["fifo 1.frm"]),
    "frm-link-to-tty": (one_letter(None), ["symlink 1.frm /dev/tty"]),
    "frm-link-out": (one_letter(None), ["symlink 1.frm @outside/letter.txt"]),
    "frm-dangling-link": (one_letter(None), ["symlink 1.frm nowhere.frm"]),
    "frm-huge": (one_letter(None), ["lines 1.frm 100000"]),
    "everything-garbage": ({"user.dat": garbage(196), "recip.dat": garbage(1000), "recip.idx": garbage(150),
                            "letter.idx": garbage(124), "1.frm": garbage(500), "2.frm": garbage(77)}, []),
}


def main():
    for entry in os.listdir(HERE):
        path = os.path.join(HERE, entry)
        if os.path.isdir(path):
            shutil.rmtree(path)
    for name, (files, generate) in CASES.items():
        case = os.path.join(HERE, name)
        os.makedirs(case)
        for file_name, data in files.items():
            with open(os.path.join(case, file_name), "wb") as f:
                f.write(data)
        if generate or not files:
            with open(os.path.join(case, ".generate"), "w") as f:
                f.write("".join(line + "\n" for line in generate))
    print(len(CASES), "cases")


if __name__ == "__main__":
    main()
