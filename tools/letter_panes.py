"""The letter that the measuring scripts under tools/ edit: paragraphs of
short deterministic words, and penwright's editor or vim on it in a tmux
pane (tmux_pane.py) with the cursor at the end of paragraph TYPED_INTO."""
import os

from tmux_pane import Pane

PARAGRAPHS = 900
FULL_PARAGRAPHS = 1300  # every line of the letter screen's editor
TYPED_INTO = 450


def words(seed, count):
    out = []
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        length = 2 + (seed >> 16) % 8
        out.append("".join(chr(ord("a") + (seed >> (i + 3)) % 26) for i in range(length)))
    return out, seed


def letter_paragraphs(count=PARAGRAPHS):
    seed, paragraphs = 7, []
    for p in range(count):
        text = ""
        while len(text) < 60:
            w, seed = words(seed, 1)
            text = (text + " " + w[0]).strip()
        paragraphs.append(text)
    return paragraphs


def penwright_pane(program, workdir, paragraphs):
    with open(os.path.join(workdir, "user.dat"), "w") as f:
        f.write("Writer Wendy".ljust(196))
    with open(os.path.join(workdir, "letter.idx"), "w") as f:
        f.write("Long letter".ljust(50) + "1.frm".ljust(12))
    with open(os.path.join(workdir, "1.frm"), "w", newline="") as f:
        f.write("".join(p + "\r\n" for p in paragraphs))
    pane = Pane(workdir, program, {"TERM": "tmux-256color", "LC_ALL": "C.UTF-8"})
    pane.wait_for(" Recipients      Letters")
    pane.keys("l", "Enter")
    pane.wait_for("Edit Letter")
    pane.keys("e", "Enter")
    pane.wait_for("Long letter")
    pane.keys("Enter")
    pane.wait_for("Edit Description")
    pane.keys("F1")
    pane.wait_for("Row ")
    pane.wait_idle()
    pane.keys("C-Home")
    pane.keys("-N", str(TYPED_INTO - 1), "Down")
    pane.keys("End")
    pane.wait_for(f"Row {TYPED_INTO} ")
    pane.wait_idle()
    return pane


def vim_pane(workdir, paragraphs):
    path = os.path.join(workdir, "letter.txt")
    with open(path, "w") as f:
        f.write("".join(p + "\n" for p in paragraphs))
    pane = Pane(workdir, f"vim -u NONE -n -c 'set textwidth=75' +{TYPED_INTO} letter.txt",
                {"TERM": "tmux-256color", "LC_ALL": "C.UTF-8"})
    pane.wait_for("letter.txt")
    pane.keys("A")
    pane.wait_idle()
    return pane
