#!/usr/bin/env python3
"""The floor order of the source tree, read from its #include lines.

Every folder under src/ stands on a floor. A file includes from its own
folder or from a folder on a floor below, never from one above, and a command
family never includes another family's folder: families meet only through
core. The impute program shares nothing with kalvenstat, either way, but
the loading of a window's module, the display check before it and the
printing of a text (SHARED_WITH_IMPUTE), which impute may include. Inside a
folder whose sub-folders are separate concerns (platform/, impute/, each
family), the sub-folders include one another without a circle. src/platform/ holds folders
only, and no source file under src/ is longer than the limit below.

    tools/floor_order.py SRC    exit code 1 when something is listed
"""
import collections
import os
import re
import sys

# Top floor first.
FLOORS = [
    ['session'],
    ['datamgmt', 'descriptive', 'factor', 'imputation_bridge', 'multivariate', 'regression',
     'scaling'],
    ['core'],
    ['platform'],
    ['resources'],
]
STANDALONE = ['impute']
# What both programs' windows need alike, one piece of code: impute may
# include these, and they include nothing of either program's own.
SHARED_WITH_IMPUTE = ['platform/modules/', 'platform/desktop/display_check.h',
                      'platform/desktop/print_layout.h']
# Sub-folders of these are one module each and must not form a circle; core's
# sub-folders are parts of one library and lean on one another.
CONCERNS = ['impute', 'platform', 'session'] + FLOORS[1]
FOLDERS_ONLY = ['platform']
LINE_LIMIT = 900

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def floor_of(folder):
    for level, folders in enumerate(FLOORS):
        if folder in folders:
            return level
    return None


def sources(src):
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                yield os.path.join(folder, name)


def module_of(path):
    """A .cpp file and its header are one module."""
    return os.path.splitext(path.replace(os.sep, '/'))[0]


def circles(edges):
    """The strongly connected groups of more than one node (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


def main(src):
    problems = []
    sub_edges = collections.defaultdict(lambda: collections.defaultdict(set))
    module_edges = collections.defaultdict(lambda: collections.defaultdict(set))
    known = {folder for floor in FLOORS for folder in floor} | set(STANDALONE)

    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in known:
            problems.append(f'{entry}/: a folder on no floor (add it to FLOORS)')
    for folder in FOLDERS_ONLY:
        for entry in sorted(os.listdir(os.path.join(src, folder))):
            if not os.path.isdir(os.path.join(src, folder, entry)):
                problems.append(f'{folder}/{entry}: a file beside the folders of {folder}/')

    for path in sources(src):
        relative = os.path.relpath(path, src)
        with open(path, encoding='utf-8', errors='replace') as source:
            text = source.read()
        lines = text.count('\n')
        if lines > LINE_LIMIT:
            problems.append(f'{relative}: {lines} lines, more than {LINE_LIMIT}')
        parts = relative.split(os.sep)
        top = parts[0]
        for included in INCLUDE.findall(text):
            target = included.split('/')
            if len(target) < 2 or not os.path.exists(os.path.join(src, included)):
                continue  # not a file of src/
            to = target[0]
            where = f'{relative}: includes {included}'
            if to == top:
                # Files directly in the folder count as its folder '.'.
                here = parts[1] if len(parts) > 2 else '.'
                there = target[1] if len(target) > 2 else '.'
                if top in CONCERNS and here != there:
                    sub_edges[top][here].add(there)
                if top in FOLDERS_ONLY:
                    module_edges[top][module_of(relative)].add(module_of(included))
                continue
            if top in STANDALONE and any(included.startswith(shared) for shared in SHARED_WITH_IMPUTE):
                continue
            if top in STANDALONE or to in STANDALONE:
                problems.append(f'{where}: impute and kalvenstat share no code')
                continue
            here, there = floor_of(top), floor_of(to)
            if here is None or there is None:
                continue  # reported above as a folder on no floor
            if there < here:
                problems.append(f'{where}: an arrow back up ({top} stands below {to})')
            elif there == here:
                problems.append(f'{where}: one command family includes another')

    for top in sorted(sub_edges):
        for group in circles(sub_edges[top]):
            problems.append(f'{top}/: its folders include one another in a circle: '
                            + ', '.join(group))
    for top in sorted(module_edges):
        edges = {m: targets - {m} for m, targets in module_edges[top].items()}
        for group in circles(edges):
            problems.append(f'{top}/: its files include one another in a circle: '
                            + ', '.join(group))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    sys.exit(main(sys.argv[1]))
