#!/usr/bin/env python3
"""The shared library exports its contract and nothing else. The contract is read from the sources
that define it for the host: the entries of app/talvorinda.h, the natives the host's renderer class
declares (with JNI_OnLoad), and the host bridge's C functions. Every defined dynamic symbol of the
library must be one of them (an engine symbol that leaks fails), and each of them must be there.

Arguments: nm, the library, talvorinda.h, the renderer class's Java file, host_bridge.h."""
import re
import subprocess
import sys

NM, LIBRARY, HEADER, RENDERER, BRIDGE = sys.argv[1:6]


def without_comments(text):
    """The declarations alone: no comments, no preprocessor lines."""
    text = re.sub(r"//[^\n]*", "", re.sub(r"/\*.*?\*/", "", text, flags=re.S))
    return re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)


def c_functions(path):
    """Functions declared inside the file's extern "C" block."""
    text = without_comments(open(path).read())
    block = re.search(r'extern "C" \{(.*?)\n\}', text, flags=re.S)
    assert block, path + ': no extern "C" block'
    return set(re.findall(r"\b(\w+)\s*\(", block.group(1)))


def jni_natives(path):
    text = without_comments(open(path).read())
    package = re.search(r"^package ([\w.]+);", text, flags=re.M).group(1)
    cls = re.search(r"\bclass (\w+)", text).group(1)
    # Names with underscores would need JNI's escapes, which this reading does not do.
    assert "_" not in package + cls, "escape the JNI names of " + package + "." + cls
    prefix = "Java_" + package.replace(".", "_") + "_" + cls + "_"
    return {prefix + name for name in re.findall(r"\bnative\s+[\w\[\]]+\s+(\w+)\s*\(", text)}


contract = {"JNI_OnLoad"} | jni_natives(RENDERER) | c_functions(HEADER) | c_functions(BRIDGE)
listing = subprocess.run([NM, "-D", "--defined-only", LIBRARY], capture_output=True, text=True,
                         check=True).stdout
exported = {line.split()[-1].split("@")[0] for line in listing.splitlines() if line.strip()}

leaked = sorted(exported - contract)
missing = sorted(contract - exported)
for name in leaked[:40]:
    print("exported but no part of the contract:", name)
if len(leaked) > 40:
    print("... and %d more" % (len(leaked) - 40))
for name in missing:
    print("in the contract but not exported:", name)
print("%d symbols exported, %d in the contract" % (len(exported), len(contract)))
sys.exit(1 if leaked or missing else 0)
