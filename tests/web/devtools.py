"""Debian's chromium, headless, driven through its DevTools protocol on a pipe (fds 3 and 4)."""

import base64
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time


class Chromium:
    FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--remote-debugging-pipe', '--mute-audio',
             '--autoplay-policy=user-gesture-required']

    def __init__(self, binary='chromium'):
        self.profile = tempfile.mkdtemp(prefix='korvane-chromium-')
        flags = self.FLAGS + ['--user-data-dir=' + self.profile]
        if os.getuid() == 0:
            flags.append('--no-sandbox')  # chromium's sandbox refuses to start as root
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def pipes_as_3_and_4():
            # Copies first: either end may itself be fd 3 or 4 (when those were free), and a
            # dup2 onto itself would leave it closed at exec.
            to_browser, from_browser = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        self.process = subprocess.Popen([binary] + flags + ['about:blank'], preexec_fn=pipes_as_3_and_4,
                                        close_fds=False, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._replies = {}
        self._reply_ready = threading.Condition()
        self.events = queue.Queue()
        self.console = []
        threading.Thread(target=self._read, daemon=True).start()
        self.session = None

    def _read(self):
        buffered = b''
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                break
            buffered += chunk
            while b'\0' in buffered:
                raw, buffered = buffered.split(b'\0', 1)
                message = json.loads(raw)
                if 'id' in message:
                    with self._reply_ready:
                        self._replies[message['id']] = message
                        self._reply_ready.notify_all()
                else:
                    if message.get('method') == 'Runtime.consoleAPICalled':
                        args = message['params'].get('args', [])
                        self.console.append(' '.join(str(a.get('value', a.get('description', ''))) for a in args))
                    elif message.get('method') == 'Runtime.exceptionThrown':
                        self.console.append('exception: ' + json.dumps(message['params'])[:2000])
                    self.events.put(message)

    def call(self, method, session=True, timeout=30, **params):
        self._next_id += 1
        message = {'id': self._next_id, 'method': method, 'params': params}
        if session and self.session:
            message['sessionId'] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self._reply_ready:
            while self._next_id not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(method)
                self._reply_ready.wait(left)
            reply = self._replies.pop(self._next_id)
        if 'error' in reply:
            raise RuntimeError(f'{method}: {reply["error"]}')
        return reply.get('result', {})

    def open_page(self, downloads):
        """Attaches to the browser's page; downloads land in the folder `downloads`."""
        targets = self.call('Target.getTargets', session=False)['targetInfos']
        page = next(t for t in targets if t['type'] == 'page')
        self.session = self.call('Target.attachToTarget', session=False, targetId=page['targetId'],
                                 flatten=True)['sessionId']
        self.call('Browser.setDownloadBehavior', session=False, behavior='allowAndName',
                  downloadPath=downloads, eventsEnabled=True)
        self.call('Emulation.setDeviceMetricsOverride', width=800, height=600, deviceScaleFactor=1, mobile=False)
        self.call('Page.enable')
        self.call('Runtime.enable')

    def navigate(self, url):
        while not self.events.empty():  # what the page before sent is of no interest
            self.events.get_nowait()
        self.call('Page.navigate', url=url)

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_for(self, expression, timeout=30):
        """The first true value of `expression`. While a page loads, its elements may not be
        there yet: an expression that throws is tried again."""
        deadline = time.monotonic() + timeout
        error = None
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError as e:
                value, error = None, e
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError(f'waited {timeout}s for {expression}; last error: {error}; console: {self.console[-20:]}')

    def key(self, code, key, down=True, vk=0, modifiers=0):
        """A key event; modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        params = {'type': 'keyDown' if down else 'keyUp', 'code': code, 'key': key,
                  'windowsVirtualKeyCode': vk, 'nativeVirtualKeyCode': vk, 'modifiers': modifiers}
        if down and len(key) == 1 and not modifiers & 6:
            params['text'] = key
        self.call('Input.dispatchKeyEvent', **params)

    def tap(self, code, key, vk=0, hold=0.08, modifiers=0):
        self.key(code, key, True, vk, modifiers)
        time.sleep(hold)
        self.key(code, key, False, vk, modifiers)

    def click(self, x, y):
        for kind in ('mousePressed', 'mouseReleased'):
            self.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def touch(self, x, y, to=None):
        """A finger down at (x, y) and up again there, or after moving to `to` (a swipe)."""
        self.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y}])
        if to:
            for step in range(1, 6):
                self.call('Input.dispatchTouchEvent', type='touchMove', touchPoints=[
                    {'x': x + (to[0] - x) * step / 5, 'y': y + (to[1] - y) * step / 5}])
        self.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def touch_element(self, element_id):
        box = self.evaluate(f'(() => {{ const r = document.getElementById("{element_id}").getBoundingClientRect();'
                            ' return [r.x + r.width / 2, r.y + r.height / 2]; })()')
        self.touch(*box)

    def click_element(self, element_id):
        box = self.evaluate(f'(() => {{ const r = document.getElementById("{element_id}").getBoundingClientRect();'
                            ' return [r.x + r.width / 2, r.y + r.height / 2]; })()')
        self.click(*box)

    def screenshot(self, path, width, height, x=0, y=0):
        """width x height CSS pixels of the page from (x, y) on, as a PNG file."""
        data = self.call('Page.captureScreenshot', format='png',
                         clip={'x': x, 'y': y, 'width': width, 'height': height, 'scale': 1})['data']
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))

    def canvas_png(self, element_id, path):
        """The pixels of the canvas `element_id` as they are in it (not as shown), as a PNG file."""
        data = self.evaluate(f'document.getElementById("{element_id}").toDataURL("image/png")')
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data.split(',', 1)[1]))

    def downloads(self, count, timeout=60):
        """The next `count` finished downloads, as (suggested name, guid)."""
        names, done = {}, []
        deadline = time.monotonic() + timeout
        while len(done) < count:
            try:
                event = self.events.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise TimeoutError(f'{len(done)} of {count} downloads; console: {self.console[-20:]}')
            params = event.get('params', {})
            if event.get('method') == 'Browser.downloadWillBegin':
                names[params['guid']] = params['suggestedFilename']
            elif event.get('method') == 'Browser.downloadProgress' and params.get('state') == 'completed':
                done.append((names[params['guid']], params['guid']))
        return done

    def close(self):
        try:
            self.call('Browser.close', session=False, timeout=5)
        except (TimeoutError, RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)
