#!/usr/bin/env python3
"""Writes ServedRequests.inc (to the path given, the build does it): every
request code that a service area binds, with what its request is (a record
type, numbered words with the text words listed, or nothing), read from the
areas' binding files (*Bindings.cpp) and the dispatcher's argument fillers. The fuzz target
refuses to start while a bound code is missing from the list."""
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def text_fields(fillers):
    """The text word numbers each argument filler reads."""
    found = {}
    for piece in re.split(r'^(?=void )', fillers, flags=re.M):
        name = re.match(r'void (\w+)\(const RequestFields& request', piece)
        if name:
            found[name.group(1)] = sorted({int(n) for n in re.findall(r'request\.text(?:OrNull)?\((\d+)\)', piece)})
    return found


def bases():
    """The base of each record that derives from another (the compiler's dump leaves bases out)."""
    found = {}
    for path in glob.glob(os.path.join(ROOT, 'service/*/*.h')) + glob.glob(os.path.join(ROOT, 'frame/records/*.h')):
        for m in re.finditer(r'^struct (\w+)\s*:\s*(?:public\s+)?(\w+(?:<[\w:, ]+>)?)\s*\{', open(path).read(), re.M):
            found[m.group(1)] = m.group(2)
    return found


def with_bases(record, base_of):
    chain = [record]
    while chain[-1] in base_of:
        chain.append(base_of[chain[-1]])
    return ', '.join(chain)


def main(output):
    base_of = bases()
    fillers = text_fields(open(os.path.join(ROOT, 'frame/dispatch/ArgumentFillers.cpp')).read())
    includes, rows = set(), []
    for path in sorted(glob.glob(os.path.join(ROOT, 'service/*/*Bindings.cpp'))):
        source = open(path).read()
        includes.update(re.findall(r'#include "((?:service|frame/records)/[^"]+)"', source))
        for m in re.finditer(r'\.code\s*=\s*(0x[0-9A-Fa-f]+)(.*?)(?=\.code\s*=|\Z)', source, re.S):
            code, body = m.group(1), m.group(2)
            size = re.search(r'\.requestSize\s*=\s*([^,]+),', body)
            size = size.group(1).strip() if size else '0'
            request = re.search(r'callWithRequest<\s*([\w:]+)', body)
            arguments = re.search(r'callWithArguments<[^,]+,[^,]+,\s*&(\w+)', body)
            record = re.fullmatch(r'sizeof\(([\w:]+)\)', size)
            if request or record:
                rows.append('    served<%s>(%s),' % (with_bases((request or record).group(1), base_of), code))
            elif arguments:
                texts = ', '.join(str(n) for n in fillers[arguments.group(1)])
                rows.append('    servedWords(%s, %s, {%s}),' % (code, size, texts))
            else:
                rows.append('    servedEmpty(%s),' % code)
    with open(output, 'w') as out:
        out.write('// Written by tests/fuzz/list_served_requests.py: do not edit.\n')
        out.write(''.join('#include "%s"\n' % i for i in sorted(includes)))
        out.write('\ninline std::vector<ServedRequest> servedRequests() {\n    return {\n')
        out.write('\n'.join(rows) + '\n    };\n}\n')


if __name__ == '__main__':
    main(sys.argv[1])
