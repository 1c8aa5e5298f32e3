"""The magazine's web page in a real browser, against the headless host of the native build.

  page_test.py SITE_DIR NATIVE_BUILD_DIR [AXE_JS]

A scripted run in the page (with the issue from another folder) shows the intro, the menu with
an item lit, the vote form and a reader page with the headless host's pixels, and saves a vote
that comes back as the headless host's file. A link to a page shows the headless host's page of
`--open`, and the page offers it again when visited without a link. The page works offline after
one visit, and keeps its volume. By hand: sound after a song key, a screenshot,
the mouse moving the menu's highlight, and Esc reaching the program past the mouse capture,
in the page and in full screen."""

import functools
import json
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Chromium  # noqa: E402

SITE, NATIVE = (os.path.abspath(p) for p in sys.argv[1:3])
AXE = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None  # axe-core's axe.min.js

# The intro; the menu with the fourth item lit; the vote form with two boxes filled in, saved as
# MYVOTE; back in the menu, the first page of an article.
MOVE_DOWN, MOVE_UP = 'mouse 0 2\nframes 2\n', 'mouse 0 -2\nframes 2\n'
CLICK = 'button left down\nframes 4\nbutton left up\n'
SCRIPT = ('frames 10\nshot intro\nkey space\nframes 130\n' + 3 * MOVE_DOWN + 'shot menu\n' +
          6 * MOVE_DOWN + CLICK + 'frames 80\ntype Alpha\nkey enter\ntype Beta\nkey pgup\n'
          'type Mod Maestro\nframes 2\nshot vote\nkey esc\nframes 2\n'
          'type myvote\nkey enter\ntype Handle\nkey enter\ntype Crew\nkey enter\nframes 130\n' +
          8 * MOVE_UP + CLICK + 'frames 240\nshot reader\n')
SHOTS = ['intro', 'menu', 'reader', 'vote']
# The vote a touch screen types: the headless host's keys for the same vote (a tap on the
# intro, on the vote item and on a cell of the sixth box, the text, then the sender's fields).
TOUCH_VOTE = 'Mod Maestro'
TOUCH_SCRIPT = ('frames 10\ntap 320 240\nframes 130\ntap 476 166\nframes 100\n'
                f'tap 196 206\ntype {TOUCH_VOTE}\nframes 2\nkey esc\nframes 2\n'
                'type touch\nkey enter\ntype Thumb\nkey enter\ntype Crew\nkey enter\nframes 130\n')
LINK_FRAMES = 320  # past the link's page fading in


def picture(png_path):
    """(width, height, RGB bytes) of a PNG file, as netpbm reads it."""
    data = subprocess.run(['pngtopnm', png_path], check=True, capture_output=True).stdout
    magic, width, height, _, pixels = data.split(maxsplit=4)
    assert magic == b'P6', png_path
    return int(width), int(height), pixels


def picture_difference(got_png, want_png):
    """None when the two PNG files have the same pixels; otherwise what differs, in a line."""
    got, want = picture(got_png), picture(want_png)
    if got[:2] != want[:2]:
        return f'{got_png} is {got[0]}x{got[1]}, {want_png} is {want[0]}x{want[1]}'
    if got[2] == want[2]:
        return None
    width, a, b = got[0], got[2], want[2]
    differ = [i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    x, y = differ[0] // 3 % width, differ[0] // 3 // width
    return (f'{len(differ)} pixels of {got_png} differ from {want_png}, the first at ({x}, {y}): '
            f'{tuple(a[differ[0]:differ[0] + 3])} where {tuple(b[differ[0]:differ[0] + 3])} was expected')


class Site:
    """The site, and the test's own files (name in the site: path), served on a loopback port."""

    def __init__(self, extra):
        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                name = path.split('?', 1)[0].lstrip('/')
                if name in extra:
                    return extra[name]
                return super().translate_path(path)

            def log_message(self, *args):
                pass

            def end_headers(self):
                # Another site that lets any page fetch its files (the page must still refuse
                # them unless this site lists it).
                self.send_header('Access-Control-Allow-Origin', '*')
                super().end_headers()

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=SITE))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.server.server_address[1]}/'

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix='korvane-web-')
        work = cls.work.name
        cls.script = os.path.join(work, 'screens.txt')
        with open(cls.script, 'w') as f:
            f.write(SCRIPT)
        # The headless host's run of the same script, in a folder of the issue's files.
        cls.headless = os.path.join(work, 'headless')
        os.mkdir(cls.headless)
        for i in range(1, 6):
            name = f'kor00{i}.dat'
            with open(os.path.join(NATIVE, 'data', name), 'rb') as src, \
                    open(os.path.join(cls.headless, name), 'wb') as dst:
                dst.write(src.read())
        env = dict(os.environ, MAGAZINE_HOST='headless', MAGAZINE_SCRIPT=cls.script)
        subprocess.run([os.path.join(NATIVE, 'shell', 'magazine')], cwd=cls.headless, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        # The third article's second page, opened by a link.
        cls.link_script = os.path.join(work, 'link.txt')
        with open(cls.link_script, 'w') as f:
            f.write(f'frames {LINK_FRAMES}\nshot linked\n')
        subprocess.run([os.path.join(NATIVE, 'shell', 'magazine'), '--open', '3:2'], cwd=cls.headless,
                       env=dict(env, MAGAZINE_SCRIPT=cls.link_script),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        # The vote of the touch screen's tour, in a folder of its own.
        cls.touch_headless = os.path.join(work, 'touch')
        os.mkdir(cls.touch_headless)
        for i in range(1, 6):
            shutil.copy(os.path.join(NATIVE, 'data', f'kor00{i}.dat'), cls.touch_headless)
        with open(os.path.join(work, 'touch.txt'), 'w') as f:
            f.write(TOUCH_SCRIPT)
        subprocess.run([os.path.join(NATIVE, 'shell', 'magazine')], cwd=cls.touch_headless,
                       env=dict(env, MAGAZINE_SCRIPT=os.path.join(work, 'touch.txt')),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        issue = {f'elsewhere/kor00{i}.dat': os.path.join(cls.headless, f'kor00{i}.dat') for i in range(1, 6)}
        # An issue that its builder writes anew while the page follows it: the first page of
        # Letters with one change, as the headless host shows it.
        cls.follow = os.path.join(work, 'follow')
        os.mkdir(cls.follow)
        for i in range(1, 6):
            shutil.copyfile(os.path.join(NATIVE, 'data', f'kor00{i}.dat'), os.path.join(cls.follow, f'kor00{i}.dat'))
        sources = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'issue')
        articles = os.path.join(work, 'articles')
        os.mkdir(articles)
        for name in os.listdir(os.path.join(sources, 'articles')):
            with open(os.path.join(sources, 'articles', name)) as f:
                text = f.read()
            with open(os.path.join(articles, name), 'w') as f:
                f.write(text.replace('sorted the mail', 'sorted the post'))
        cls.rebuilt = os.path.join(work, 'rebuilt')
        subprocess.run([os.path.join(NATIVE, 'issue', 'issue_builder'), '--articles', articles,
                        '--screens', os.path.join(sources, 'screens'), '--out', cls.rebuilt],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        with open(cls.link_script, 'w') as f:
            f.write(f'frames {LINK_FRAMES}\nshot followed\n')
        subprocess.run([os.path.join(NATIVE, 'shell', 'magazine'), '--open', '17:1'], cwd=cls.rebuilt,
                       env=dict(env, MAGAZINE_SCRIPT=cls.link_script),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        follow = {f'follow/kor00{i}.dat': os.path.join(cls.follow, f'kor00{i}.dat') for i in range(1, 6)}
        cls.origins = os.path.join(work, 'issue-origins.txt')  # none yet
        cls.site = Site({'screens.txt': cls.script, 'issue-origins.txt': cls.origins, **issue, **follow})
        cls.downloads = os.path.join(work, 'downloads')
        os.mkdir(cls.downloads)
        cls.browser = Chromium()
        cls.browser.open_page(cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()
        cls.work.cleanup()

    def downloaded(self, guid):
        return os.path.join(self.downloads, guid)

    def assertSamePicture(self, got_png, want_png):
        difference = picture_difference(got_png, want_png)
        if difference:
            self.fail(difference)

    def canvas_rect(self):
        return self.browser.evaluate('(() => { const r = document.getElementById("screen").getBoundingClientRect();'
                                     ' return [r.x, r.y, r.width, r.height]; })()')

    def test_scripted_run_shows_the_headless_screens_and_saves_its_vote(self):
        b = self.browser
        b.navigate(self.site.url + 'index.html?script=screens.txt&scale=1&issue=elsewhere/')
        files = dict(b.downloads(len(SHOTS) + 1, timeout=90))
        for shot in SHOTS:
            with self.subTest(shot=shot):
                self.assertIn(shot + '.png', files)
                self.assertSamePicture(self.downloaded(files[shot + '.png']),
                                       os.path.join(self.headless, shot + '.png'))
        votes = [name for name in os.listdir(self.headless) if name.lower().endswith('.vts')]
        self.assertEqual(1, len(votes))
        self.assertIn(votes[0], files)
        with open(self.downloaded(files[votes[0]]), 'rb') as f:
            vote = f.read()
        with open(os.path.join(self.headless, votes[0]), 'rb') as f:
            self.assertEqual(vote, f.read())
        self.assertEqual(len(vote), 8032)
        # Once the script has run out the reader page stays: the page shows it at 640x480 in its
        # top-left corner, nothing over it.
        shown = os.path.join(self.work.name, 'shown.png')
        b.screenshot(shown, 640, 480)
        self.assertSamePicture(shown, os.path.join(self.headless, 'reader.png'))

    def test_a_link_opens_its_page_and_the_page_offers_the_last_page_read(self):
        b = self.browser
        shown = os.path.join(self.work.name, 'linked.png')
        linked = os.path.join(self.headless, 'linked.png')

        def shows_the_linked_page():
            b.wait_for(f'window.korvane && korvane.frame() >= {LINK_FRAMES}', timeout=60)
            b.screenshot(shown, 640, 480)
            self.assertSamePicture(shown, linked)
            self.assertEqual('#article=3&page=2', b.evaluate('location.hash'))

        b.navigate(self.site.url + 'index.html?scale=1#article=3&page=2')
        shows_the_linked_page()
        self.assertEqual({'article': 3, 'page': 2},
                         b.evaluate('JSON.parse(localStorage.getItem("korvane.lastPage"))'))
        # Come back without a link: the page offers the last page read, and goes there.
        b.navigate(self.site.url + 'index.html?scale=1')
        b.wait_for('!document.getElementById("resume").hidden')
        self.assertEqual('Back to article 3, page 2',
                         b.evaluate('document.getElementById("resume").textContent'))
        self.assertEqual('', b.evaluate('location.hash'))
        b.click_element('resume')
        shows_the_linked_page()

    def test_the_search_lists_pages_and_its_links_open_the_reader_there(self):
        b = self.browser
        b.navigate(self.site.url + 'index.html')
        b.wait_for('window.Module && Module.calledRun')
        found = b.evaluate(
            '(() => { const box = document.getElementById("search-words");'
            ' box.value = "tracker music"; box.dispatchEvent(new Event("input"));'
            ' return [...document.querySelectorAll("#search-results a")].map(a => [a.getAttribute("href"), a.textContent]); })()')
        self.assertIn(['#article=3&page=1', 'TRACKER MUSIC 101, page 1'], found)
        self.assertIn(f'{len(found)} pages found',
                      b.evaluate('document.querySelector("#search-results li.summary").textContent'))
        # A key typed into the box is no key of the PC's: the intro still waits for its space.
        b.evaluate('document.getElementById("search-words").focus()')
        b.tap('Space', ' ', 32)
        time.sleep(0.5)
        self.assertEqual('640x400', b.evaluate('korvane.screenSize()'))
        self.assertEqual('tracker music ', b.evaluate('document.getElementById("search-words").value'))
        # The last page found, opened by its link: the reader shows it.
        href = found[-1][0]
        article, page = (int(v.split('=')[1]) for v in href[1:].split('&'))
        b.evaluate(f'document.querySelector(\'#search-results a[href="{href}"]\').click()')
        b.wait_for(f'location.hash === "{href}" && window.korvane && korvane.frame() >= {LINK_FRAMES}', timeout=60)
        self.assertEqual({'article': article, 'page': page},
                         b.evaluate('JSON.parse(localStorage.getItem("korvane.lastPage"))'))

    def test_following_the_issue_the_page_shows_a_rebuilt_article(self):
        # ?follow=1: the page fetches the issue's files again each second; a rebuilt article
        # file shows on the page the reader stands on, as the headless host shows the new files.
        b = self.browser
        b.navigate(self.site.url + 'index.html?scale=1&issue=follow/&follow=1#article=17&page=1')
        b.wait_for(f'window.korvane && korvane.frame() >= {LINK_FRAMES}', timeout=60)
        shutil.copyfile(os.path.join(self.rebuilt, 'kor001.dat'), os.path.join(self.follow, 'kor001.dat'))
        shown = os.path.join(self.work.name, 'followed.png')
        want = os.path.join(self.rebuilt, 'followed.png')
        difference = 'not looked at'
        for _ in range(40):
            b.screenshot(shown, 640, 480)
            difference = picture_difference(shown, want)
            if not difference:
                break
            time.sleep(0.5)
        self.assertIsNone(difference)
        self.assertEqual('#article=17&page=1', b.evaluate('location.hash'))

    def serious_accessibility_faults(self):
        """axe-core's serious and critical findings on the page as it is."""
        with open(AXE) as f:
            self.browser.evaluate(f.read() + '; true')
        return self.browser.evaluate(
            'axe.run(document, {resultTypes: ["violations"]}).then(r => r.violations'
            '.filter(v => v.impact === "serious" || v.impact === "critical")'
            '.map(v => ({rule: v.id, where: v.nodes.slice(0, 3).map(n => n.target), why: v.nodes[0].failureSummary})))')

    def targets(self):
        """The targets in the page's document: (element, name, text) of each."""
        return self.browser.evaluate(
            '[...document.querySelectorAll("#targets li > *")].map(e => '
            '[e.tagName.toLowerCase(), e.getAttribute("aria-label") || e.textContent, e.textContent])')

    def activate(self, name, by_keyboard=False):
        b = self.browser
        found = (f'[...document.querySelectorAll("#targets button")]'
                 f'.find(e => e.textContent === {json.dumps(name)})')
        b.wait_for(f'{found} !== undefined', timeout=20)
        if by_keyboard:
            b.evaluate(f'{found}.focus()')
            b.tap('Space', ' ', 32)  # a focused button's own key
        else:
            b.evaluate(f'{found}.click()')

    @unittest.skipUnless(AXE, 'axe-core not given')
    def test_screen_readers_and_the_keyboard_alone_reach_the_menu_a_page_and_the_vote_form(self):
        b = self.browser
        b.navigate(self.site.url + 'index.html')
        b.wait_for('window.Module && Module.calledRun')
        # The intro: what it waits for, as a button.
        self.activate('Go on (the space bar)', by_keyboard=True)
        # The menu: its 18 items as buttons with the titles the menu shows.
        b.wait_for('document.querySelectorAll("#targets button").length === 18', timeout=20)
        names = [t[1] for t in self.targets()]
        self.assertEqual(names[2], 'TRACKER MUSIC 101')
        self.assertEqual(names[17], 'EXIT')
        self.assertEqual(self.serious_accessibility_faults(), [])
        # A page of an article: its text in the live region, the reader's buttons.
        self.activate('TRACKER MUSIC 101', by_keyboard=True)
        b.wait_for('document.getElementById("page-text").textContent.startsWith("TRACKER MUSIC 101, page 1:")',
                   timeout=20)
        self.assertEqual('polite', b.evaluate('document.getElementById("page-text").getAttribute("aria-live")'))
        self.assertEqual([t[1] for t in self.targets()], ['Previous page', 'Next page', 'Back to the menu'])
        self.assertEqual(self.serious_accessibility_faults(), [])
        self.activate('Next page')
        b.wait_for('document.getElementById("page-text").textContent.startsWith("TRACKER MUSIC 101, page 2:")',
                   timeout=20)
        # The vote form: its twelve boxes as labelled text fields; typed keys reach the box.
        self.activate('Back to the menu')
        b.wait_for('document.querySelectorAll("#targets button").length === 18', timeout=20)
        self.assertEqual('', b.evaluate('document.getElementById("page-text").textContent'))
        vote = self.targets()[9][1]
        self.activate(vote)
        b.wait_for('document.querySelectorAll("#targets [role=textbox]").length === 12', timeout=20)
        labels = [t[1] for t in self.targets()]
        self.assertEqual(len(set(labels)), 12, labels)
        b.evaluate('document.querySelector("#targets [role=textbox]").focus()')
        time.sleep(0.3)
        for key in 'abc':
            b.tap('Key' + key.upper(), key, ord(key.upper()))
        try:
            b.wait_for('document.querySelector("#targets [role=textbox]").textContent.includes("abc")', timeout=10)
        except TimeoutError:
            self.fail(repr(b.evaluate('document.querySelector("#targets [role=textbox]").textContent')))
        self.assertEqual(self.serious_accessibility_faults(), [])

    def test_offline_after_one_visit_and_the_volume_on_the_page(self):
        b = self.browser
        site = Site({})  # an origin of its own: its service worker and cache are this test's
        try:
            b.navigate(site.url + 'index.html?scale=1')
            b.wait_for('window.korvane && korvane.offlineReady()'
                       ' && navigator.serviceWorker.controller !== null', timeout=30)
            # The volume: the buttons and Ctrl+F9 (mute), kept for the next visit.
            b.click_element('quieter')
            b.click_element('quieter')
            self.assertEqual(80, b.evaluate('korvane.volume()'))
            self.assertEqual('Sound 80%', b.evaluate('document.getElementById("mute").textContent'))
            b.tap('F9', 'F9', 120, modifiers=2)
            self.assertEqual(0, b.evaluate('korvane.volume()'))
            self.assertEqual('Muted', b.evaluate('document.getElementById("mute").textContent'))
            b.click_element('louder')
            self.assertEqual(90, b.evaluate('korvane.volume()'))
        finally:
            site.close()
        # The server is gone: the page, the program and the issue come from the service
        # worker's cache (the browser's own cache is left out).
        b.call('Network.enable')
        b.call('Network.setCacheDisabled', cacheDisabled=True)
        try:
            b.navigate(site.url + 'index.html')
            b.wait_for('window.korvane && korvane.firstPictureMs() !== null', timeout=30)
            self.frames_pass(5)
            self.assertEqual(90, b.evaluate('korvane.volume()'))
            manifest = b.evaluate('fetch("manifest.webmanifest").then((r) => r.json())')
            self.assertEqual('Korvane', manifest['short_name'])
            self.assertEqual(['128x128', '256x256'], [icon['sizes'] for icon in manifest['icons']])
            self.assertFalse(b.evaluate('fetch("elsewhere/kor001.dat").then(() => true, () => false)'))
        finally:
            b.call('Network.setCacheDisabled', cacheDisabled=False)
            b.call('Network.disable')

    def on_picture(self, x, y, height=480):
        """Where the point (x, y) of the 640-pixel-wide picture (480 lines, 400 in a text mode)
        is on the page."""
        left, top, width, shown = self.browser.evaluate(
            '(() => { const r = document.getElementById("screen").getBoundingClientRect();'
            ' return [r.x, r.y, r.width, r.height]; })()')
        return left + (x + 0.5) * width / 640, top + (y + 0.5) * shown / height

    def test_on_a_phone_taps_and_a_swipe_reach_every_screen_and_the_phones_keyboard_votes(self):
        b = self.browser
        b.call('Emulation.setDeviceMetricsOverride', width=390, height=844, deviceScaleFactor=3,
               mobile=True)
        b.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
        try:
            b.navigate(self.site.url + 'index.html')
            b.wait_for('window.korvane && korvane.screenKind() === "intro"')
            # The picture as wide as the phone (4:3 of whole device pixels), the keys below it.
            width, height, keys_top, picture_bottom = b.evaluate(
                '(() => { const r = document.getElementById("screen").getBoundingClientRect();'
                ' const k = document.getElementById("keys").getBoundingClientRect();'
                ' return [r.width * 3, r.height * 3, k.top, r.bottom]; })()')
            self.assertEqual((1168, 876), (round(width), round(height)))
            self.assertGreaterEqual(keys_top, picture_bottom)
            b.touch(*self.on_picture(320, 200, 400))  # the intro goes on
            b.wait_for('korvane.screenKind() === "menu"')
            self.frames_pass(130)
            b.touch(*self.on_picture(164, 202))  # the second item
            b.wait_for('location.hash === "#article=2&page=1"')
            for page in (2, 3):  # "next": the highlight steps there and presses it
                b.touch(*self.on_picture(245 + 75, 450))
                b.wait_for(f'location.hash === "#article=2&page={page}"')
            # A swipe toward the right turns back.
            x, y = self.on_picture(100, 200)
            b.touch(x, y, (x + 200, y + 10))
            b.wait_for('location.hash === "#article=2&page=2"')
            b.touch(*self.on_picture(426 + 75, 450))  # leave
            b.wait_for('location.hash === "" && korvane.screenKind() === "menu"')
            b.touch(*self.on_picture(476, 166))  # the vote item
            b.wait_for('korvane.screenKind() === "form"')
            self.assertTrue(b.evaluate('getComputedStyle(document.getElementById("typing")).display !== "none"'))
            b.touch(*self.on_picture(8 * 24 + 4, 8 * 21 + 4, 400))  # a cell of the sixth box
            b.touch_element('typing')
            b.call('Input.insertText', text=TOUCH_VOTE)
            self.frames_pass(20)
            b.touch_element('keys-escape')
            b.wait_for('korvane.screenKind() === "other"')
            for field in ('touch', 'Thumb', 'Crew'):
                b.touch_element('typing')
                b.call('Input.insertText', text=field)
                self.frames_pass(20)
                b.touch_element('keys-enter')
                self.frames_pass(10)
            (name, guid), = b.downloads(1, timeout=30)
        finally:
            b.call('Emulation.setTouchEmulationEnabled', enabled=False)
            b.call('Emulation.setDeviceMetricsOverride', width=800, height=600, deviceScaleFactor=1,
                   mobile=False)
        votes = [v for v in os.listdir(self.touch_headless) if v.lower().endswith('.vts')]
        self.assertEqual([name], votes)
        with open(self.downloaded(guid), 'rb') as f, open(os.path.join(self.touch_headless, name), 'rb') as g:
            self.assertEqual(f.read(), g.read())

    def test_a_gamepad_goes_on_from_the_intro_and_opens_a_menu_item(self):
        b = self.browser
        b.navigate(self.site.url + 'index.html')
        b.wait_for('window.korvane && korvane.screenKind() === "intro"')
        # A standard gamepad, as the Gamepad API gives it; the test presses its buttons.
        b.evaluate('(() => { const pad = {index: 0, mapping: "standard", axes: [0, 0, 0, 0],'
                   ' buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};'
                   ' window.testPad = pad; navigator.getGamepads = () => [pad]; })()')

        def press(button):
            b.evaluate(f'testPad.buttons[{button}].pressed = true')
            self.frames_pass(8)
            b.evaluate(f'testPad.buttons[{button}].pressed = false')
            self.frames_pass(4)

        press(9)  # Start: the space bar
        b.wait_for('korvane.screenKind() === "menu"')
        self.frames_pass(130)
        press(13)  # down: the second item
        press(0)  # A: the left button
        b.wait_for('location.hash === "#article=2&page=1"')

    def test_a_wide_window_shows_the_picture_larger_with_square_pixels(self):
        b = self.browser
        b.call('Emulation.setDeviceMetricsOverride', width=1366, height=657, deviceScaleFactor=1,
               mobile=False)
        try:
            b.navigate(self.site.url + 'index.html')
            b.wait_for('window.korvane && korvane.screenKind() === "intro"')
            width, height = b.evaluate('(() => { const r = document.getElementById("screen")'
                                       '.getBoundingClientRect(); return [r.width, r.height]; })()')
            self.assertGreater(width, 640)
            self.assertEqual(width * 3, height * 4)
            self.assertEqual(0, width % 4)
        finally:
            b.call('Emulation.setDeviceMetricsOverride', width=800, height=600, deviceScaleFactor=1,
                   mobile=False)

    def frames_pass(self, count):
        """Waits until the PC has shown `count` more frames (a loaded machine shows them slower)."""
        until = self.browser.evaluate('korvane.frame()') + count
        self.browser.wait_for(f'korvane.frame() >= {until}')

    def press(self, code, key, vk, modifiers=0):
        """A key held for three of the PC's frames: the menu reads the keyboard every second one."""
        self.browser.key(code, key, True, vk, modifiers)
        self.frames_pass(3)
        self.browser.key(code, key, False, vk, modifiers)

    def start_to_menu(self):
        """The page without a script, at its menu; returns when the intro came on the canvas."""
        b = self.browser
        # At whole multiples of 640x480, as the headless host's pictures are compared there.
        b.navigate(self.site.url + 'index.html?scaling=whole')
        intro_ms = b.wait_for('window.korvane && korvane.firstPictureMs()')
        # Each file once; the program's download began before the issue's had ended.
        fetched = b.evaluate("performance.getEntriesByType('resource')"
                             ".map((e) => [new URL(e.name).pathname, e.startTime, e.responseEnd])")
        names = [name for name, _, _ in fetched]
        self.assertEqual(sorted(set(names)), sorted(names))
        starts = {name: start for name, start, _ in fetched}
        issue_end = max(end for name, _, end in fetched if name.startswith('/issue/'))
        self.assertLess(starts['/korvane.wasm'], issue_end)
        self.press('Space', ' ', 32)  # the first key starts the sound too
        b.wait_for('korvane.screenSize() === "640x480"')
        # The picture at its whole scale in the 800x600 page, above the page's buttons.
        self.assertEqual([640, 480], b.evaluate('(() => { const r = document.getElementById("screen")'
                                                '.getBoundingClientRect(); return [r.width, r.height]; })()'))
        self.frames_pass(130)  # the menu's fade-in, after which it reads the keys
        return intro_ms

    def leave_menu_by_esc_with_the_mouse_captured(self):
        b = self.browser
        if not b.evaluate('document.pointerLockElement !== null'):
            b.click_element('screen')
            b.wait_for('document.pointerLockElement !== null', timeout=5)
        self.press('Escape', 'Escape', 27)
        # The end screen comes and stays until a key.
        b.wait_for('korvane.screenSize() === "640x400"', timeout=10)
        time.sleep(0.5)  # the PC has stopped: no frames to count
        self.assertFalse(b.evaluate('korvane.ended()'))
        b.tap('KeyK', 'k', 75)
        b.wait_for('korvane.ended()', timeout=5)

    def test_by_hand_sound_after_a_song_key_screenshot_mouse_and_esc_past_the_capture(self):
        b = self.browser
        intro_ms = self.start_to_menu()
        print(f'the intro on the canvas {intro_ms:.0f} ms after the page began to load')
        self.assertTrue(b.evaluate('korvane.soundRuns()'))
        b.evaluate('korvane.resetSoundPeak()')
        self.press('F3', 'F3', 114)  # another song
        time.sleep(1)
        self.assertGreater(b.evaluate('korvane.soundPeak()'), 0.01)
        # Ctrl+F5: the screen as a PNG download, and no reload of the page.
        self.press('F5', 'F5', 116, modifiers=2)
        (name, guid), = b.downloads(1, timeout=10)
        self.assertTrue(name.endswith('.png'))
        self.assertEqual((640, 480), picture(self.downloaded(guid))[:2])
        self.assertTrue(b.evaluate('korvane.soundRuns()'))
        # The mouse, once captured, moves the menu's highlight down three items as the script's
        # motion does (a pixel is two mickeys down at this scale). The capture changes the status
        # line, and the picture stays where it was.
        before = self.canvas_rect()
        x, y = before[:2]
        b.click(x + 320, y + 240)
        b.wait_for('document.pointerLockElement !== null', timeout=5)
        b.wait_for('document.getElementById("status").textContent.includes("has the mouse")', timeout=5)
        self.assertEqual(before, self.canvas_rect())
        for step in range(1, 4):
            b.call('Input.dispatchMouseEvent', type='mouseMoved', x=x + 320, y=y + 240 + step)
            self.frames_pass(3)
        self.frames_pass(10)
        shown = os.path.join(self.work.name, 'menu_by_mouse.png')
        b.canvas_png('screen', shown)
        self.assertSamePicture(shown, os.path.join(self.headless, 'menu.png'))
        # The browser takes Esc to end the capture; the page passes it on.
        self.leave_menu_by_esc_with_the_mouse_captured()
        self.assertIsNone(b.evaluate('document.pointerLockElement'))

    def test_the_picture_stays_where_it_is_whatever_the_status_line_says(self):
        b = self.browser
        b.navigate(self.site.url + 'index.html')
        b.wait_for('window.Module && Module.calledRun')
        try:
            for width in (1000, 800, 600):
                with self.subTest(width=width):
                    b.call('Emulation.setDeviceMetricsOverride', width=width, height=600,
                           deviceScaleFactor=1, mobile=False)
                    b.wait_for(f'innerWidth === {width}')
                    places = []
                    for text in ('Short.', 'A long line, ' * 40):
                        b.evaluate(f'document.getElementById("status").textContent = {text!r}')
                        # The page places the picture anew at the resize event, before the frames.
                        b.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))')
                        places.append(self.canvas_rect())
                    self.assertEqual(places[0], places[1])
                    # The buttons' labels stay on one line.
                    self.assertEqual(1, b.evaluate('(() => { const r = document.createRange();'
                                                   ' r.selectNodeContents(document.getElementById("fullscreen"));'
                                                   ' return r.getClientRects().length; })()'))
        finally:
            b.call('Emulation.setDeviceMetricsOverride', width=800, height=600, deviceScaleFactor=1, mobile=False)

    def test_an_issue_of_another_site_is_taken_only_where_this_site_lists_it(self):
        b = self.browser
        other = self.site.url.replace('127.0.0.1', 'localhost')  # another origin, the same files
        page = self.site.url + 'index.html?scale=1&issue=' + other + 'elsewhere/'
        b.navigate(page)
        said = b.wait_for('(() => { const s = document.getElementById("status").innerText;'
                          ' return s.includes("issue=") && s; })()', timeout=20)
        self.assertIn('issue= takes an issue of this site, not of ' + other.rstrip('/'), said)
        self.assertEqual(0, b.evaluate('document.querySelectorAll("#targets button").length'))
        with open(self.origins, 'w') as f:
            f.write('https://example.org\n' + other.rstrip('/') + '\n')
        try:
            b.navigate(page)
            b.wait_for('document.querySelectorAll("#targets button").length > 0', timeout=30)
        finally:
            os.remove(self.origins)

    def test_opened_as_a_file_the_page_says_how_to_serve_it(self):
        b = self.browser
        b.navigate('file://' + SITE + '/index.html')
        notice = b.wait_for('document.getElementById("notice") && document.getElementById("notice").innerText')
        self.assertIn(f'python3 -m http.server -d {SITE} 8000', notice)
        self.assertIn('http://localhost:8000/', notice)
        self.assertEqual('none', b.evaluate('getComputedStyle(document.getElementById("screen")).display'))

    def test_the_browser_starts_when_fd_3_is_free(self):
        # The test's own browser starts after the site's socket has taken fd 3.
        program = ('import os, sys, tempfile\n'
                   'sys.path.insert(0, sys.argv[1])\n'
                   'from devtools import Chromium\n'
                   'try:\n'
                   '    os.fstat(3)\n'
                   '    sys.exit("fd 3 is taken")\n'
                   'except OSError:\n'
                   '    pass\n'
                   'b = Chromium()\n'
                   'with tempfile.TemporaryDirectory() as downloads:\n'
                   '    b.open_page(downloads)\n'
                   '    print(b.evaluate("6 * 7"))\n'
                   '    b.close()\n')
        run = subprocess.run([sys.executable, '-c', program, os.path.dirname(os.path.abspath(__file__))],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(('42\n', 0), (run.stdout, run.returncode), run.stderr[-2000:])

    def test_typing_follows_a_german_keyboard_layout(self):
        # Where the keys of a German keyboard sit on a US one, and what they give.
        german = {'Z': 'KeyY', 'Y': 'KeyZ', ' ': 'Space'}

        def type_german(text):
            for ch in text:
                code = german.get(ch.upper(), 'Key' + ch.upper())
                if ch.isupper():
                    b.key('ShiftLeft', 'Shift', True, 16, 8)
                self.press(code, ch, ord(ch.upper()), 8 if ch.isupper() else 0)
                if ch.isupper():
                    b.key('ShiftLeft', 'Shift', False, 16)

        b = self.browser
        self.start_to_menu()
        x, y = self.canvas_rect()[:2]
        b.click(x + 320, y + 240)
        b.wait_for('document.pointerLockElement !== null', timeout=5)
        for step in range(1, 10):  # down to the vote form's item, as the script's motion does
            b.call('Input.dispatchMouseEvent', type='mouseMoved', x=x + 320, y=y + 240 + step)
            self.frames_pass(3)
        for kind in ('mousePressed', 'mouseReleased'):
            b.call('Input.dispatchMouseEvent', type=kind, x=x + 320, y=y + 249, button='left', clickCount=1)
            self.frames_pass(5)
        self.frames_pass(80)
        type_german('Zebra Yak')
        self.press('Escape', 'Escape', 27)
        # The Esc that the browser kept to end the capture reaches the form a moment later
        # (the page sends it): the file name is typed once the sender entry is up.
        b.wait_for('korvane.screenKind() === "other"')
        for answer in ('zyx', 'handle', 'crew'):
            self.frames_pass(10)  # the question is up and reads the keys
            type_german(answer)
            self.press('Enter', 'Enter', 13)
        (name, guid), = b.downloads(1, timeout=20)
        self.assertEqual('zyx.vts', name.lower())
        with open(self.downloaded(guid), 'rb') as f:
            cells = f.read()
        # The form's screen cells, a character and its colour each.
        self.assertTrue('\x0f'.join('Zebra Yak').encode() in cells, 'the vote file has no "Zebra Yak"')

    def test_esc_in_full_screen_keeps_the_mouse_and_reaches_the_program(self):
        b = self.browser
        self.start_to_menu()
        self.press('Enter', 'Enter', 13, modifiers=1)  # Alt+Enter
        b.wait_for('document.fullscreenElement !== null', timeout=5)
        self.leave_menu_by_esc_with_the_mouse_captured()
        self.assertIsNotNone(b.evaluate('document.fullscreenElement'))
        self.assertIsNotNone(b.evaluate('document.pointerLockElement'))


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
