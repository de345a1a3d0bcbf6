#!/usr/bin/env python3
# Names nothing uses: every function, constant, enumerator and field declared in a header
# of the program's folders must be named somewhere besides its own declaration (and, for
# a function, its definition). Comments and strings do not count as uses.
# usage: unused_names.py SOURCE_DIR FOLDER...   (exit 1 and a list when any is found)
import os
import re
import sys

root = sys.argv[1]
folders = sys.argv[2:]
extensions = ('.cpp', '.h', '.c', '.hpp', '.inl')

sources = []
for d, subdirs, files in os.walk(root):
    rel = os.path.relpath(d, root)
    subdirs[:] = [s for s in subdirs if not s.startswith(('.', 'build')) and s != 'node_modules']
    if rel.startswith(('build', '.')):
        continue
    sources += [os.path.join(d, f) for f in files if f.endswith(extensions)]


def code_of(line):
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    cut = line.find('//')
    return (line if cut < 0 else line[:cut]).rstrip()


text = {}
uses = {}
for path in sources:
    with open(path, encoding='utf-8', errors='replace') as f:
        text[path] = [code_of(line) for line in f]
    for number, line in enumerate(text[path]):
        for m in re.finditer(r'[A-Za-z_]\w*', line):
            uses.setdefault(m.group(), []).append((path, number))

function = re.compile(r'^(?:(?:inline|static|constexpr|extern|\[\[nodiscard\]\])\s+)*[\w:<>*&, ]*?[\s*&](\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:;|\{)')
constant = re.compile(r'^(?:inline )?constexpr [\w:<>]+ (.*);')
enumeration = re.compile(r'^\s*enum(?: class)? \w+(?: : \w+)? \{(.*)\};')


def declared(line):
    """(kind, name) pairs a header line declares."""
    names = []
    indented = line.startswith((' ', '\t'))
    m = function.match(line)
    if m and not indented:
        names.append(('function', m.group(1)))
    m = constant.match(line)
    if m:
        names += [('constant', c.group(1)) for c in re.finditer(r'(?:^|,)\s*([A-Za-z_]\w*)\s*=', m.group(1))]
    m = enumeration.match(line)
    if m:
        names += [('enumerator', e.group(1)) for e in re.finditer(r'(?:^|,)\s*([A-Za-z_]\w*)', m.group(1))]
    if (not names and indented and line.endswith(';') and '(' not in line and ')' not in line
            and not re.search(r'\b(return|using|friend|typedef|case|delete|break|goto|continue)\b', line)):
        body = re.sub(r'=\s*[^,;]*', '', line)
        body = re.sub(r'\{[^}]*\}|\[[^\]]*\]', '', body).strip().rstrip(';')
        parts = body.split(',')
        first = parts[0].split()
        if len(first) >= 2:
            names.append(('field', first[-1].lstrip('*&')))
            names += [('field', p.strip().lstrip('*&')) for p in parts[1:] if re.fullmatch(r'\s*[*&]*[A-Za-z_]\w*\s*', p)]
    return names


def is_definition(path, number, name):
    line = text[path][number]
    return (not line.startswith((' ', '\t')) and re.search(r'\b' + re.escape(name) + r'\s*\(', line)
            and line.endswith(('{', ',', '(')))


unused = []
for path in sources:
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] not in folders or not path.endswith(('.h', '.hpp')):
        continue
    with open(path, encoding='utf-8', errors='replace') as f:
        raw = f.read().split('\n')
    for number, line in enumerate(text[path]):
        # A name the interface must keep though nothing here reads it says so: "// kept: why".
        if '// kept:' in raw[number]:
            continue
        for kind, name in declared(line):
            elsewhere = [(p, n) for (p, n) in uses.get(name, [])
                         if (p, n) != (path, number) and not (kind == 'function' and is_definition(p, n, name))]
            if not elsewhere:
                unused.append(f'{rel}:{number + 1}: {kind} {name} is used nowhere')

for u in unused:
    print(u)
print(f'{len(unused)} unused names in {", ".join(f + "/" for f in folders)}')
sys.exit(1 if unused else 0)
