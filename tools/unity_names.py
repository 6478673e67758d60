#!/usr/bin/env python3
"""Names that two .cpp files of one folder both define for themselves.

The unity build compiles each folder's .cpp files as one translation unit, so
a helper in a file's anonymous namespace (or a static one) meets the helpers
of the other files of its folder. The compiler refuses two definitions of one
variable or of one function signature, but two functions of one name with
different parameters become overloads, and a call may then pick the other
file's helper without a word. This lists every name defined at file level
with internal linkage in more than one file of a folder (type and namespace
aliases aside: the compiler refuses those unless they are the same).

    tools/unity_names.py FOLDER...    exit code 1 when a name is listed
"""
import collections
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|\d[\w.]*|\S')
IDENTIFIER = re.compile(r'[A-Za-z_]\w*$')


def code_of(text):
    """The text without comments, literals and preprocessor lines."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
            out.append(' ')
        elif text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            delimiter = re.match(r'R"([^(]*)\(', text[i:]).group(1)
            i = text.find(')' + delimiter + '"', i) + len(delimiter) + 2
            out.append('""')
        elif text[i] in '"\'' and not (text[i] == "'" and i > 0 and text[i - 1].isalnum()):
            quote, j = text[i], i + 1
            while j < n and text[j] != quote:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append('""')
        elif text[i] == '#' and (i == 0 or text[i - 1] == '\n'):
            while True:
                end = text.find('\n', i)
                if end < 0 or text[end - 1] != '\\':
                    break
                i = end + 1
            i = n if end < 0 else end
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def declared_name(tokens, body):
    """The name a file-level declaration defines with internal linkage, if any."""
    if tokens[0] == 'template':
        depth = 0
        for k, token in enumerate(tokens):
            depth += (token == '<') - (token == '>')
            if k > 0 and depth == 0:
                tokens = tokens[k + 1:]
                break
    if not tokens or tokens[0] in ('using', 'namespace', 'typedef', 'extern', 'friend'):
        return None
    if tokens[0] in ('struct', 'class', 'union', 'enum'):
        k = 2 if tokens[1:2] in (['class'], ['struct']) else 1
        if body or len(tokens) <= k + 1:  # a type, not a variable of one
            return tokens[k] if k < len(tokens) and IDENTIFIER.match(tokens[k]) else None
    for k, token in enumerate(tokens):
        if token in ('(', '=', '[', '{'):
            name = tokens[k - 1] if k > 0 else ''
            # Upper-case names called at file level are macros (TEST, TEST_F, ...).
            if not IDENTIFIER.match(name) or name == 'operator' or (token == '(' and name.isupper()):
                return None
            return name
    return tokens[-1] if IDENTIFIER.match(tokens[-1]) else None


def internal_names(path):
    with open(path, encoding='utf-8', errors='replace') as source:
        tokens = TOKEN.findall(code_of(source.read()))
    scopes, statement, names = [], [], set()

    def file_level():
        return all(scope != 'block' for scope in scopes)

    def record(body):
        if statement and (('anonymous' in scopes) or 'static' in statement[:3]):
            name = declared_name(statement, body)
            if name:
                names.add(name)

    i = 0
    while i < len(tokens):
        token = tokens[i]
        if token == 'namespace' and file_level():
            j = i + 1
            while tokens[j] not in ('{', ';', '='):
                j += 1
            if tokens[j] == '{':
                scopes.append('namespace' if j > i + 1 else 'anonymous')
                statement, i = [], j + 1
                continue
        if token == '{':
            if file_level():
                record(body=True)
            scopes.append('block')
            statement = []
        elif token == '}':
            if scopes:
                scopes.pop()
            statement = []
        elif token == ';':
            if file_level():
                record(body=False)
            statement = []
        else:
            statement.append(token)
        i += 1
    return names


def main(folders):
    found = False
    for top in folders:
        for folder, _, files in sorted(os.walk(top)):
            owners = collections.defaultdict(list)
            for name in sorted(f for f in files if f.endswith('.cpp')):
                for defined in internal_names(os.path.join(folder, name)):
                    owners[defined].append(name)
            for defined, files_of in sorted(owners.items()):
                if len(files_of) > 1:
                    print(f'{folder}: {defined} in {", ".join(files_of)}')
                    found = True
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
