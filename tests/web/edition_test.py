"""issue_export's HTML edition in a real browser, opened from its folder (file://).

  edition_test.py EDITION_DIR AXE_JS

axe-core finds no serious or critical fault on any page of the edition; the search box of the
index lists the pages that hold the words asked for, and its links open those pages."""

import glob
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Chromium  # noqa: E402

EDITION, AXE = (os.path.abspath(p) for p in sys.argv[1:3])
HTML = os.path.join(EDITION, 'html')


class Edition(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Chromium()
        cls.browser.open_page(tempfile.mkdtemp(prefix='korvane-edition-'))
        with open(AXE) as f:
            cls.axe = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def open(self, url):
        self.browser.navigate(url)
        self.browser.wait_for('document.readyState === "complete"')

    def test_no_page_has_a_serious_or_critical_accessibility_fault(self):
        pages = sorted(glob.glob(os.path.join(HTML, '*.html')))
        self.assertEqual(len(pages), 18)  # the index, 16 articles, the end screen
        for page in pages:
            self.open('file://' + page)
            self.browser.evaluate(self.axe + '; true')
            faults = self.browser.evaluate(
                'axe.run(document, {resultTypes: ["violations"]}).then(r => r.violations'
                '.filter(v => v.impact === "serious" || v.impact === "critical")'
                '.map(v => ({rule: v.id, impact: v.impact, where: v.nodes.slice(0, 3).map(n => n.target),'
                ' why: v.nodes[0].failureSummary})))')
            self.assertEqual(faults, [], f'{os.path.basename(page)}: {json.dumps(faults, indent=1)}')

    def test_search_lists_the_pages_with_all_the_words_and_opens_them(self):
        self.open('file://' + os.path.join(HTML, 'index.html'))
        found = self.browser.evaluate(
            '(() => { const box = document.getElementById("search-words");'
            ' box.value = "tracker Music"; box.dispatchEvent(new Event("input"));'
            ' return [...document.querySelectorAll("#search-results a")].map(a => a.getAttribute("href")); })()')
        self.assertTrue(found, 'no page found')
        self.assertIn('02-tracker-music-101.html#page-1', found)
        status = self.browser.evaluate('document.getElementById("search-status").textContent')
        self.assertIn(f'{len(found)} pages found', status)
        # every page found holds both words, and a page without them is not listed
        for href in found:
            page = int(href.split('#page-')[1])
            self.open('file://' + os.path.join(HTML, href))
            text = self.browser.evaluate(f'document.getElementById("page-{page}").textContent')
            self.assertIn('TRACKER', text, href)
            self.assertIn('MUSIC', text, href)
        self.open('file://' + os.path.join(HTML, 'index.html') + '?q=zzyzx')
        self.assertEqual(self.browser.evaluate('document.querySelectorAll("#search-results li").length'), 0)
        self.assertIn('No page holds ZZYZX',
                      self.browser.evaluate('document.getElementById("search-status").textContent'))


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
