#!/usr/bin/env python3
"""The layers hold twice: scripts/check-layers refuses an include against them, and the build
itself cannot find a header of a folder the including target does not link. A library passes on to
whoever links it only the libraries its own headers include: one its sources alone use stays its
own, so a folder that includes a header of it without listing it in its DEPS does not compile.

layers_test.py <source tree> <build folder>"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None

# name, file planted in a copy of src, its include, the rule named when refused (None: allowed)
PLANTED = [
    ('PlatformUsesCore', 'platform/dbf/Planted.cpp', '"core/AppState.h"', 'the platform (platform/dbf) knows nothing of core'),
    ('PlatformUsesUnlistedPlatform', 'platform/ui/Planted.cpp', '"platform/dbf/Table.h"', 'platform/ui may use platform/ini, not platform/dbf'),
    ('PlatformUsesListedPlatform', 'platform/mail/Planted.cpp', '"platform/ui/Dialogs.h"', None),
    ('CoreUsesFeature', 'core/Planted.cpp', '"accounts/AccountOps.h"', 'core uses only the platform, not accounts'),
    ('CoreUsesApp', 'core/Planted.h', '"app/TMainForm.h"', 'core uses only the platform, not app'),
    ('FeatureUsesFeature', 'accounts/Planted.cpp', '"letters/LetterLibrary.h"', 'features never use each other (accounts uses letters)'),
    ('AdminUsesFeature', 'admin/Planted.cpp', '"reports/TFrmReport.h"', 'features never use each other (admin uses reports)'),
    ('FeatureUsesApp', 'exchange/Planted.cpp', '"app/TMainForm.h"', 'a feature (exchange) never uses app'),
    ('FeatureUsesCoreAndPlatform', 'letters/Planted.cpp', '"core/AppState.h"', None),
    ('AppUsesFeature', 'app/main/Planted.cpp', '"exchange/TFrmImport.h"', None),
    ('RelativePathUp', 'platform/dbf/Planted.cpp', '"../../core/AppState.h"', 'the platform (platform/dbf) knows nothing of core'),
    ('AngleBrackets', 'reports/Planted.cpp', '<accounts/AccountOps.h>', 'features never use each other (reports uses accounts)'),
    ('FolderWithoutAPlace', 'extra/Planted.cpp', '"core/AppState.h"', 'extra has no place in the layers'),
    # Within the layers, but the library does not list what the file includes.
    ('SourceUsesUnlistedPlatform', 'reports/Planted.cpp', '"platform/richtext/Memo.h"',
     'qmk_reports does not list qmk_richtext in its PRIVATE_DEPS'),
    ('SourceUsesListedPrivatePlatform', 'reports/Planted.cpp', '"platform/mail/MailSender.h"', None),
    ('HeaderUsesPrivatePlatform', 'accounts/Planted.h', '"platform/ui/Dialogs.h"',
     'a header includes it, so qmk_ui goes in the DEPS of qmk_accounts, not its PRIVATE_DEPS'),
    ('PlatformHeaderUsesPrivatePlatform', 'platform/mail/Planted.h', '"platform/ui/Dialogs.h"',
     'a header includes it, so qmk_ui goes in the DEPS of qmk_mail, not its PRIVATE_DEPS'),
]

# name, folder whose real compile command is used, header it includes, whether that compiles
COMPILED = [
    ('PlatformReachesCore', 'platform/dbf', 'core/AppState.h', False),
    ('PlatformReachesItself', 'platform/dbf', 'platform/dbf/Table.h', True),
    ('UiReachesIni', 'platform/ui', 'platform/ini/IniFile.h', True),
    ('UiReachesDbf', 'platform/ui', 'platform/dbf/Table.h', False),
    ('RichTextReachesUi', 'platform/richtext', 'platform/ui/Dialogs.h', False),
    ('CoreReachesFeature', 'core', 'accounts/AccountOps.h', False),
    ('FeatureReachesFeature', 'accounts', 'letters/LetterLibrary.h', False),
    ('FeatureReachesItsPlatform', 'exchange', 'platform/practice/Table.h', True),
    ('FeatureReachesUnlinkedPlatform', 'accounts', 'platform/practice/Table.h', False),
    ('AppReachesFeatures', 'app', 'reports/TFrmReport.h', True),
    # Reports lists mail for its sources; app links reports but lists no mail of its own.
    ('FeatureReachesItsPrivatePlatform', 'reports', 'platform/mail/MailSender.h', True),
    ('AppReachesWhatAFeatureKeepsToItself', 'app', 'platform/mail/MailSender.h', False),
    # Core's sources use rich text, its headers do not: reports, linking core, lists no rich text.
    ('FeatureReachesWhatCoreKeepsToItself', 'reports', 'platform/richtext/Memo.h', False),
    ('FeatureReachesWhatCoreHeadersShow', 'reports', 'platform/ini/IniFile.h', True),
]


def run_check(src):
    script = os.path.join(SOURCE, 'scripts', 'check-layers')
    return subprocess.run([sys.executable, script, src], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_the_tree_keeps_the_layers(self):
        result = run_check(os.path.join(SOURCE, 'src'))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_planted_include(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, where, include, rule in PLANTED:
                with self.subTest(name):
                    src = os.path.join(tmp, name)
                    shutil.copytree(os.path.join(SOURCE, 'src'), src)
                    path = os.path.join(src, where)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, 'w') as f:
                        f.write('// planted\n#include <QString>\n#include ' + include + '\n')
                    result = run_check(src)
                    if rule is None:
                        self.assertEqual(result.returncode, 0, result.stdout)
                    else:
                        self.assertEqual(result.returncode, 1, result.stdout)
                        line = 1 if 'no place' in rule else 3
                        self.assertIn(f'{path}:{line}: ', result.stdout)
                        self.assertIn(rule, result.stdout)
                        self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
                    shutil.rmtree(src)

    def test_a_listed_library_nothing_includes(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, 'src')
            shutil.copytree(os.path.join(SOURCE, 'src'), src)
            cmake = os.path.join(src, 'reports', 'CMakeLists.txt')
            with open(cmake) as f:
                text = f.read()
            self.assertIn('PRIVATE_DEPS', text)
            with open(cmake, 'w') as f:
                f.write(text.replace('PRIVATE_DEPS', 'PRIVATE_DEPS qmk_practice', 1))
            result = run_check(src)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertEqual(result.stdout.splitlines(),
                             [f'{cmake}:1: qmk_reports lists qmk_practice in its PRIVATE_DEPS, '
                              'but none of its files includes it'])


def preprocess_command(entry, source):
    """The real compile command of entry, made to only preprocess source: its include paths and
    definitions stay as the build uses them; nothing it writes lands in the build folder."""
    args = shlex.split(entry['command'])
    if os.path.basename(args[0]) == 'ccache':
        args = args[1:]
    out = [args[0]]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ('-o', '-c', '-MT', '-MF', '-MQ'):
            skip = True
            continue
        if a in ('-MD', '-MMD') or a == entry['file']:
            continue
        out.append(a)
    return out + ['-E', '-o', os.devnull, '-x', 'c++', source]


class IncludePaths(unittest.TestCase):
    def test_a_header_is_reached_only_through_its_library(self):
        with open(os.path.join(BUILD, 'compile_commands.json')) as f:
            entries = json.load(f)
        with tempfile.TemporaryDirectory() as tmp:
            for name, folder, header, compiles in COMPILED:
                with self.subTest(name):
                    self.assertTrue(os.path.exists(os.path.join(SOURCE, 'src', header)), header)
                    prefix = os.path.join(SOURCE, 'src', folder) + os.sep
                    entry = next(e for e in entries
                                 if e['file'].startswith(prefix) and '_autogen' not in e['file']
                                 and os.sep not in e['file'][len(prefix):])
                    source = os.path.join(tmp, name + '.cpp')
                    with open(source, 'w') as f:
                        f.write(f'#include "{header}"\n')
                    result = subprocess.run(preprocess_command(entry, source), cwd=entry['directory'],
                                            capture_output=True, text=True)
                    if compiles:
                        self.assertEqual(result.returncode, 0, result.stderr)
                    else:
                        self.assertNotEqual(result.returncode, 0)
                        self.assertIn(header, result.stderr)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
