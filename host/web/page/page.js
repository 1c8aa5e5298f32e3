// The page around the magazine: fetches the issue, shows the PC's monitor on the canvas, queues
// keys and mouse for the program, plays its sound and offers what it writes as downloads.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const plainScreen = params.get('scale') === '1';
  // The picture as large as the page lets it, or (scaling=whole) at whole multiples of 640x480.
  const wholeMultiples = params.get('scaling') === 'whole';
  const ISSUE_FILES = ['kor001.dat', 'kor002.dat', 'kor003.dat', 'kor004.dat', 'kor005.dat'];
  const RATE = 48000;
  const LATENCY_FRAMES = 0.02 * RATE;  // sound queued ahead of the audio clock
  const canvas = document.getElementById('screen');
  const screen2d = canvas.getContext('2d', {alpha: false});
  const statusLine = document.getElementById('status');
  // The status line shows two lines at most; its tooltip has the whole text.
  const say = (text) => {
    statusLine.textContent = text;
    statusLine.title = text;
  };

  // ---- input: three numbers an event, as the host reads them ----
  const KEY = 1, MOTION = 2, BUTTON = 3, SHOT = 4, SWIPE = 6, PAD = 7, CHAR = 8, POINT = 9;
  const queue = [];

  // KeyboardEvent.code (where the key sits) to the PC's set-1 make code; 0x100 marks the keys
  // that send E0h first.
  const SET1 = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
    Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
    Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
    KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1A,
    BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, KeyA: 0x1E, KeyS: 0x1F, KeyD: 0x20,
    KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
    Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A, Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D,
    KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
    Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39,
    CapsLock: 0x3A, F1: 0x3B, F2: 0x3C, F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
    Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C,
    Numpad6: 0x4D, NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52,
    NumpadDecimal: 0x53, IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
    NumpadEnter: 0x11C, ControlRight: 0x11D, NumpadDivide: 0x135, AltRight: 0x138,
    Home: 0x147, ArrowUp: 0x148, PageUp: 0x149, ArrowLeft: 0x14B, ArrowRight: 0x14D,
    End: 0x14F, ArrowDown: 0x150, PageDown: 0x151, Insert: 0x152, Delete: 0x153,
  };
  // Keys the browser keeps for itself: the function keys the magazine does not use (menu bar,
  // full screen, tools) and every Ctrl or Meta combination (new tab, close, reload, ...); the PC
  // still sees them go down and up.
  const browserKeeps = (e) => ['F8', 'F9', 'F10', 'F11', 'F12'].includes(e.code) || e.ctrlKey || e.metaKey;
  const held = new Set();  // codes down on the PC
  const taken = new Set(); // host keys down: their repeats and release are not the PC's
  let lastEscape = -Infinity;  // when the page last saw Esc go down

  function hostKey(e) {
    if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      toggleFullscreen();
      return true;
    }
    if (e.ctrlKey && e.code === 'F5') {
      queue.push(SHOT, 0, 0);
      return true;
    }
    const volumeKey = e.ctrlKey && {F9: toggleMute, F11: quieter, F12: louder}[e.code];
    if (volumeKey) {
      volumeKey();
      return true;
    }
    return false;
  }

  function onKey(e, down) {
    if (ended) return;
    if (e.target === searchBox) return;  // typing a search is no key of the PC's
    // Enter or the space bar on a target's button is its click, not the PC's key.
    if (e.target instanceof HTMLButtonElement && targetList.contains(e.target) &&
        (e.code === 'Enter' || e.code === 'Space' || e.code === 'NumpadEnter')) return;
    if (e.target === typing && typesCharacter(e)) return;
    if (down) startSound();
    if (down && e.code === 'Escape') lastEscape = performance.now();
    if (down && taken.has(e.code)) return e.preventDefault();
    if (down && hostKey(e)) {
      taken.add(e.code);
      return e.preventDefault();
    }
    if (!down && taken.delete(e.code)) return e.preventDefault();
    // A phone's keyboard names its keys only by what they do (Enter, Backspace).
    const code = e.code ? SET1[e.code] : SET1[e.key];
    if (code === undefined) {
      if (down) queue.push(KEY, 0, 1);  // no key of the PC's, but a key: it leaves the end screen
      return;
    }
    if (!browserKeeps(e)) e.preventDefault();
    // A key the page did not see go down (the browser kept it) is not let go on the PC.
    if (!down && !held.delete(code)) return;
    if (down) held.add(code);
    // The host takes a key by the character it gives where the PC's own layout has it
    // (host/key_layout.h): bit 0 down, bit 1 Shift held, bits 8 on the character.
    const character = down && [...e.key].length === 1 ? e.key.codePointAt(0) : 0;
    queue.push(KEY, code, down ? 1 | (e.shiftKey ? 2 : 0) | (character << 8) : 0);
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));
  // Keys and buttons let go while the page had no focus are let go on the PC too.
  window.addEventListener('blur', () => {
    for (const code of held) queue.push(KEY, code, 0);
    held.clear();
    taken.clear();
    queue.push(BUTTON, 0, 0, BUTTON, 1, 0);
  });

  // The mouse: the first click captures it (and is no click), motion counts in mickeys at the
  // picture's scale, two a pixel down as the mouse driver has it.
  let fracX = 0, fracY = 0;
  const captured = () => document.pointerLockElement === canvas;
  // Where a pointer is on the picture, in the host's units: sixteenths of a pixel of 640x480.
  function onPicture(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor(((e.clientX - r.left) * 640 * 16) / r.width),
            Math.floor(((e.clientY - r.top) * 480 * 16) / r.height)];
  }
  // A click of the mouse that is not captured, on something the program offers, is a tap on it;
  // elsewhere it captures the mouse (and is no click). A touch is a tap, or a swipe.
  canvas.addEventListener('pointerdown', (e) => {
    startSound();
    if (e.pointerType !== 'mouse') {
      e.preventDefault();
      touchMode(true);
      touchStart = {id: e.pointerId, x: e.clientX, y: e.clientY, at: onPicture(e)};
      return;
    }
    if (!captured()) {
      const [x, y] = onPicture(e);
      if (e.button === 0 && window.Module && Module.calledRun && Module._web_target_at(x, y))
        queue.push(POINT, x, y);
      else canvas.requestPointerLock();
      return;
    }
    if (e.button === 0 || e.button === 2) queue.push(BUTTON, e.button === 0 ? 0 : 1, 1);
  });
  // A touch that moves less than this is a tap; one that moves across more than this, and
  // more across than up or down, is a swipe.
  const TAP_SLOP = 12, SWIPE_LENGTH = 40;
  let touchStart = null;
  canvas.addEventListener('pointerup', (e) => {
    if (e.pointerType === 'mouse' || !touchStart || touchStart.id !== e.pointerId) return;
    const dx = e.clientX - touchStart.x, dy = e.clientY - touchStart.y;
    if (Math.hypot(dx, dy) < TAP_SLOP) queue.push(POINT, ...touchStart.at);
    else if (Math.abs(dx) > SWIPE_LENGTH && Math.abs(dx) > 1.5 * Math.abs(dy)) queue.push(SWIPE, dx < 0 ? 1 : 0, 0);
    touchStart = null;
  });
  canvas.addEventListener('pointercancel', () => { touchStart = null; });
  window.addEventListener('mouseup', (e) => {
    if (captured() && (e.button === 0 || e.button === 2)) queue.push(BUTTON, e.button === 0 ? 0 : 1, 0);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('mousemove', (e) => {
    if (!captured()) return;
    const scale = Math.max(1, canvas.getBoundingClientRect().width / 640);
    fracX += e.movementX / scale;
    fracY += (e.movementY / scale) * 2;
    const mx = Math.trunc(fracX), my = Math.trunc(fracY);
    fracX -= mx;
    fracY -= my;
    if (mx || my) queue.push(MOTION, mx, my);
  });
  // The browser ends the capture on Esc and keeps the key to itself (outside full screen): a
  // capture lost while the page keeps its focus, with no Esc of its own, is that key, and goes on
  // to the program. A lost focus or a hidden page is no key.
  let wasCaptured = false;
  document.addEventListener('pointerlockchange', () => {
    if (captured()) {
      wasCaptured = true;
    } else if (wasCaptured) {
      wasCaptured = false;
      setTimeout(() => {
        if (document.hasFocus() && !document.hidden && performance.now() - lastEscape > 250) {
          queue.push(KEY, SET1.Escape, 1, KEY, SET1.Escape, 0);  // the host holds it long enough
        }
      }, 50);
    }
    showState();
  });

  // ---- the picture: 4:3 in the space it has, as the program's host places it ----
  function layout() {
    if (plainScreen) {
      canvas.style.width = '640px';
      canvas.style.height = '480px';
      return;
    }
    if (!window.Module || !Module.calledRun) return;  // again once the program runs
    const box = document.getElementById('monitor').getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const width = Module._web_picture_width(Math.floor(box.width * dpr), Math.floor(box.height * dpr),
                                            wholeMultiples ? 1 : 0);
    canvas.style.width = width / dpr + 'px';
    canvas.style.height = (width * 3) / 4 / dpr + 'px';
  }
  window.addEventListener('resize', () => {
    layout();
    placeTargets();
  });
  document.addEventListener('fullscreenchange', () => {
    // In full screen the keyboard lock lets Esc reach the program instead of ending it.
    if (document.fullscreenElement && navigator.keyboard && navigator.keyboard.lock)
      navigator.keyboard.lock(['Escape']).catch(() => {});
    layout();
    showState();
  });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.getElementById('monitor').requestFullscreen().catch(() => {});
  }

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('screenshot').addEventListener('click', () => queue.push(SHOT, 0, 0));

  // ---- touch: the keys that have no target on the screen, and a text field for the phone's
  // own keyboard, whose characters reach the program as the keys that type them ----
  const keysPanel = document.getElementById('keys');
  const typing = document.getElementById('typing');
  function touchMode(on) {
    if (plainScreen || document.body.classList.contains('touch') === on) return;
    document.body.classList.toggle('touch', on);
    keysPanel.hidden = !on;
    layout();
  }
  for (const key of keysPanel.querySelectorAll('button[data-key]')) {
    const code = SET1[key.dataset.key];
    let down = false;
    const up = () => {
      if (down) queue.push(KEY, code, 0);
      down = false;
    };
    // The key goes down as the finger does; the focus stays where it is (the text field keeps
    // the phone's keyboard up).
    key.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      startSound();
      if (!down) queue.push(KEY, code, 1);
      down = true;
    });
    key.addEventListener('pointerup', up);
    key.addEventListener('pointerleave', up);
    key.addEventListener('pointercancel', up);
  }
  // In the text field a key that types a character types it through the field's input; the
  // others (Enter, Backspace, the arrows, Esc, ...) are the PC's keys.
  const FIELD_KEYS = new Set(['Enter', 'NumpadEnter', 'Backspace', 'Escape', 'Tab', 'ArrowLeft',
                              'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End']);
  const typesCharacter = (e) => !FIELD_KEYS.has(e.code) && !FIELD_KEYS.has(e.key);
  typing.addEventListener('input', () => {
    for (const ch of typing.value) {
      const code = ch.codePointAt(0);
      if (code > 0 && code < 128) queue.push(CHAR, code, 1, CHAR, code, 0);
    }
    typing.value = '';
  });
  const KINDS = ['other', 'intro', 'menu', 'reader', 'form'];
  function screen(kind) {
    document.body.dataset.screen = KINDS[kind] || 'other';
  }
  function textEntry() {
    touchMode(true);
    typing.focus();
  }

  // ---- gamepads: the browser's standard gamepad, read at each of the PC's frames ----
  // Button numbers of the standard gamepad for the host's up, down, left, right, A, B, Start,
  // left and right shoulder.
  const PAD_BUTTONS = [12, 13, 14, 15, 0, 1, 9, 4, 5];
  const padHeld = new Map();  // gamepad index: what was down at the last look
  function readGamepads() {
    if (!navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad || pad.mapping !== 'standard') continue;
      const before = padHeld.get(pad.index) || [];
      const x = pad.axes[0] || 0, y = pad.axes[1] || 0;  // the left stick past half way is the d-pad
      const stick = [y < -0.5, y > 0.5, x < -0.5, x > 0.5];
      const now = PAD_BUTTONS.map((b, i) => (pad.buttons[b] && pad.buttons[b].pressed) || (i < 4 && stick[i]));
      now.forEach((down, i) => {
        if (down !== !!before[i]) queue.push(PAD, i, down ? 1 : 0);
      });
      watchDisconnects();
      padHeld.set(pad.index, now);
    }
  }
  // A pad that goes lets go of what it held. Watched from the first pad on: asking for the
  // event makes the browser start its gamepad service at once, some milliseconds of the
  // page's start.
  let watching = false;
  function watchDisconnects() {
    if (watching) return;
    watching = true;
    window.addEventListener('gamepaddisconnected', (e) => {
      (padHeld.get(e.gamepad.index) || []).forEach((down, i) => { if (down) queue.push(PAD, i, 0); });
      padHeld.delete(e.gamepad.index);
    });
  }

  // ---- sound: Web Audio at 48 kHz, started at the first key or click ----
  let audio = null, output = null, produced = 0, peakLevel = 0;
  function startSound() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    try {
      audio = new AudioContext({sampleRate: RATE, latencyHint: 'interactive'});
    } catch (err) {
      audio = null;
      return;
    }
    if (!audio.audioWorklet) return;  // a page served without https or localhost stays silent
    gain = audio.createGain();
    applyVolume();
    audio.audioWorklet.addModule('audio-output.js').then(() => {
      output = new AudioWorkletNode(audio, 'korvane-output', {numberOfInputs: 0, outputChannelCount: [2]});
      output.port.onmessage = (e) => { peakLevel = Math.max(peakLevel, e.data); };
      output.connect(gain).connect(audio.destination);
    });
  }
  const soundRuns = () => output !== null && audio.state === 'running';

  // The volume and mute, as the window's Ctrl+F11, Ctrl+F12 and Ctrl+F9 (and the buttons); kept
  // for the next visit.
  const VOLUME = 'korvane.volume', VOLUME_STEP = 10;
  let volume = 100, muted = false, gain = null;
  try {
    const kept = JSON.parse(localStorage.getItem(VOLUME));
    if (kept && Number.isInteger(kept.volume)) volume = Math.min(100, Math.max(0, kept.volume));
    if (kept) muted = kept.muted === true;
  } catch (err) {
    // no storage, or nothing kept: full volume
  }
  const muteButton = document.getElementById('mute');
  function applyVolume() {
    if (gain) gain.gain.value = muted ? 0 : volume / 100;
    muteButton.textContent = muted ? 'Muted' : `Sound ${volume}%`;
    try {
      localStorage.setItem(VOLUME, JSON.stringify({volume, muted}));
    } catch (err) {
      // no storage: the setting lasts this visit
    }
  }
  function toggleMute() {
    muted = !muted;
    applyVolume();
  }
  function changeVolume(step) {
    volume = Math.min(100, Math.max(0, volume + step));
    muted = false;
    applyVolume();
  }
  const quieter = () => changeVolume(-VOLUME_STEP), louder = () => changeVolume(VOLUME_STEP);
  muteButton.addEventListener('click', toggleMute);
  document.getElementById('quieter').addEventListener('click', quieter);
  document.getElementById('louder').addEventListener('click', louder);
  applyVolume();

  // ---- links: the address names the page being read, the last one read is kept ----
  // "#article=N&page=P": N the article's number on the menu, P the number in the page's header.
  const LAST_PAGE = 'korvane.lastPage';
  const resume = document.getElementById('resume');
  function linkIn(hash) {
    const fields = new URLSearchParams(hash.replace(/^#/, ''));
    const number = (v) => (/^[1-9][0-9]{0,4}$/.test(v) ? Number(v) : null);
    const article = number(fields.get('article')), page = number(fields.get('page') || '1');
    return article && page ? {article, page} : null;
  }
  const hashOf = (link) => `#article=${link.article}&page=${link.page}`;
  const startLink = linkIn(location.hash);
  function storedLink() {
    try {
      const kept = JSON.parse(localStorage.getItem(LAST_PAGE));
      return kept && linkIn(hashOf(kept));
    } catch (err) {
      return null;  // no storage (a private window), or nothing kept
    }
  }
  function offerLastPage() {
    const last = startLink ? null : storedLink();
    resume.hidden = !last;
    if (!last) return;
    resume.textContent = `Back to article ${last.article}, page ${last.page}`;
    resume.onclick = () => { location.hash = hashOf(last); };
  }
  // A link followed while the magazine runs starts it again on that page.
  window.addEventListener('hashchange', () => {
    if (linkIn(location.hash)) location.reload();
  });
  function reading(article, page) {
    tellPage(article, page);
    if (!article) {
      history.replaceState(null, '', location.pathname + location.search);
      return;
    }
    const link = {article, page};
    history.replaceState(null, '', hashOf(link));
    resume.hidden = true;
    try {
      localStorage.setItem(LAST_PAGE, JSON.stringify(link));
    } catch (err) {
      // no storage: nothing to offer next time
    }
  }

  // ---- search: the pages that hold the words asked for, each a link that opens it ----
  const searchBox = document.getElementById('search-words');
  const searchResults = document.getElementById('search-results');
  const SEARCH_LIMIT = 50;
  let searchPages = null;  // taken from the program the first time, once it runs
  function search() {
    if (!searchPages && window.Module && Module.calledRun)
      searchPages = JSON.parse(Module.UTF8ToString(Module._web_search_pages()));
    searchResults.replaceChildren();
    const result = KorvaneSearch.find(searchPages || [], searchBox.value);
    searchResults.hidden = result.asked.length === 0;
    if (searchResults.hidden) return;
    for (const hit of result.found.slice(0, SEARCH_LIMIT)) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = hashOf({article: hit.page.article, page: hit.page.page});
      link.textContent = `${hit.page.title}, page ${hit.page.page}`;
      item.append(link, `: ${hit.line}`);
      searchResults.append(item);
    }
    const summary = document.createElement('li');
    summary.className = 'summary';
    summary.textContent = searchPages ? KorvaneSearch.summary(result, SEARCH_LIMIT)
      : 'The issue is still loading.';
    searchResults.append(summary);
  }
  searchBox.addEventListener('input', search);
  searchBox.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    searchBox.value = '';
    search();
    searchBox.blur();
  });
  document.getElementById('search').addEventListener('submit', (e) => {
    e.preventDefault();
    const first = searchResults.querySelector('a');
    if (first) location.hash = first.getAttribute('href');
  });

  // ---- the screen in the document, for the keyboard and screen readers ----
  // The program's targets as buttons (and a text screen's boxes as text fields) over the picture
  // where they stand; activating one taps it, as a click there would. The page read is told to
  // screen readers as text at each page turn.
  const targetList = document.getElementById('targets');
  const pageText = document.getElementById('page-text');
  const TAP = 5;
  const ROLE = {GO_ON: 0, OPEN: 1, PREVIOUS: 2, NEXT: 3, LEAVE: 4, TEXT: 5};
  const ROLE_NAMES = {0: 'Go on (the space bar)', 2: 'Previous page', 3: 'Next page', 4: 'Back to the menu'};
  let menuTitles = null, shownTargets = '', modeSize = [640, 400];
  function placeTargets() {
    const monitor = document.getElementById('monitor').getBoundingClientRect();
    const r = canvas.getBoundingClientRect();
    Object.assign(targetList.style, {left: `${r.left - monitor.left}px`, top: `${r.top - monitor.top}px`,
      width: `${r.width}px`, height: `${r.height}px`});
  }
  function targetName(role, number) {
    if (role !== ROLE.OPEN) return ROLE_NAMES[role] || 'Target';
    if (!menuTitles) menuTitles = JSON.parse(Module.UTF8ToString(Module._web_menu_titles()));
    return menuTitles[number] || `Item ${number + 1}`;
  }
  // A text screen's box: its label the nearest words above it (past its frame's rules), its
  // content the rows inside it.
  function box(rows, x0, y0, x1, y1, number) {
    const [c0, c1, r0, r1] = [x0 / 8, x1 / 8, y0 / 8, y1 / 8];
    let label = `Box ${number + 1}`;
    for (let r = r0 - 1; r >= Math.max(0, r0 - 3); --r) {
      const words = (rows[r] || '').slice(c0, c1).replace(/[^\w\s'().,:-]/g, ' ').trim();
      if (/\w/.test(words)) {
        label = words;
        break;
      }
    }
    const text = rows.slice(r0, r1).map((row) => row.slice(c0, c1).trimEnd()).join('\n');
    return {label, text};
  }
  function showTargets(heap, at, count, width, height, text) {
    const list = [];
    for (let i = 0; i < count; ++i) list.push(Array.from(heap.subarray(at + 6 * i, at + 6 * i + 6)));
    const rows = text ? text.split('\n') : [];
    const same = JSON.stringify([list, width, height]) === shownTargets;
    shownTargets = JSON.stringify([list, width, height]);
    modeSize = [width, height];
    if (same) {  // the same targets: the box being typed into may hold new text
      list.forEach(([x0, y0, x1, y1, role, number], i) => {
        const field = targetList.children[i].firstChild;
        if (role === ROLE.TEXT && field === document.activeElement)
          field.textContent = box(rows, x0, y0, x1, y1, number).text;
      });
      return;
    }
    targetList.replaceChildren();
    for (const [x0, y0, x1, y1, role, number] of list) {
      const item = document.createElement('li');
      Object.assign(item.style, {left: `${(100 * x0) / width}%`, top: `${(100 * y0) / height}%`,
        width: `${(100 * (x1 - x0)) / width}%`, height: `${(100 * (y1 - y0)) / height}%`});
      const tap = () => queue.push(TAP, (x0 + x1) >> 1, (y0 + y1) >> 1);
      let element;
      if (role === ROLE.TEXT) {
        const b = box(rows, x0, y0, x1, y1, number);
        element = document.createElement('div');
        element.setAttribute('role', 'textbox');
        element.setAttribute('aria-multiline', 'true');
        element.setAttribute('aria-label', b.label);
        element.tabIndex = 0;
        element.textContent = b.text;
        element.addEventListener('focus', tap);  // the cursor goes into the box
      } else {
        element = document.createElement('button');
        element.type = 'button';
        element.textContent = targetName(role, number);
        element.addEventListener('click', tap);
      }
      item.append(element);
      targetList.append(item);
    }
    placeTargets();
  }
  // The text of the page read, or nothing once the reader is left.
  function tellPage(article, page) {
    if (!searchPages && Module.calledRun)
      searchPages = JSON.parse(Module.UTF8ToString(Module._web_search_pages()));
    const shown = article && (searchPages || []).find((p) => p.article === article && p.page === page);
    pageText.textContent = shown ? `${shown.title}, page ${page}:\n${shown.text}` : '';
  }

  // ---- downloads ----
  function download(name, blob) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  function pixels(heap, ptr, width, height) {
    return new ImageData(new Uint8ClampedArray(heap.buffer, ptr, width * height * 4).slice(), width, height);
  }

  let ended = false, firstPicture = null, pcFrame = 0, presented = false;
  function showState() {
    if (plainScreen) return;
    let text;
    if (ended) text = 'The magazine has ended. Reload the page to read it again.';
    else if (captured()) text = 'The magazine has the mouse. Esc is the magazine\'s key and lets the mouse go (in full screen it keeps it).';
    else text = 'Click the screen to give the magazine the mouse. The keys are the magazine\'s, Esc too.';
    say(text);
  }

  // What the host calls (host/web/web_host.cpp).
  const page = {
    targets: showTargets,
    takeInput(heap32, index, max, frame) {
      // The pads from the first picture on: the first look starts the browser's gamepad
      // service, about a millisecond, and a pad shows itself to a page only once pressed.
      if (frame !== pcFrame && presented) readGamepads();
      pcFrame = frame;
      const n = Math.min(max, queue.length / 3);
      for (let i = 0; i < 3 * n; ++i) heap32[index + i] = queue[i];
      queue.splice(0, 3 * n);
      return n;
    },
    present(heap, ptr, width, height) {
      presented = true;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      const rgba = new Uint8ClampedArray(heap.buffer, ptr, width * height * 4);
      screen2d.putImageData(new ImageData(rgba, width, height), 0, 0);
      // The first picture of more than one colour is the intro screen.
      if (firstPicture === null && new Uint32Array(rgba.buffer, ptr, width * height).some((p, i, all) => p !== all[0]))
        firstPicture = performance.now();
    },
    savePng(name, heap, ptr, width, height) {
      const c = document.createElement('canvas');
      c.width = width;
      c.height = height;
      c.getContext('2d').putImageData(pixels(heap, ptr, width, height), 0, 0);
      c.toBlob((blob) => download(name, blob), 'image/png');
    },
    // Frames of sound the output wants now, by its clock; -1 while no sound runs.
    audioWanted() {
      if (!soundRuns()) return -1;
      const clock = Math.round(audio.currentTime * RATE);
      let wanted = clock + LATENCY_FRAMES - produced;
      if (wanted > RATE / 4) {  // the page was held up (hidden): the time in between is skipped
        produced = clock;
        wanted = LATENCY_FRAMES;
      }
      return Math.max(0, Math.round(wanted));
    },
    audioPush(heap16, index, frames) {
      if (!soundRuns() || frames <= 0) return;
      produced += frames;
      const samples = new Float32Array(2 * frames);
      for (let i = 0; i < 2 * frames; ++i) samples[i] = heap16[index + i] / 32768;
      output.port.postMessage(samples, [samples.buffer]);
    },
    // A file the program wrote and closed: a download of its name.
    fileSaved(path) {
      const name = path.slice(path.lastIndexOf('/') + 1);
      download(name, new Blob([Module.FS.readFile(path)], {type: 'application/octet-stream'}));
    },
    ended() {
      ended = true;
      showState();
    },
    // The page the reader shows (article 0: the reader was left).
    reading,
    // What the screen offers (host/frontend.h's ScreenKind), and A of a gamepad in a text screen.
    screen,
    textEntry,
  };

  // For tests and demos: what the page measured.
  window.korvane = {
    firstPictureMs: () => firstPicture,  // from the page's start to the intro screen
    soundPeak: () => peakLevel,
    resetSoundPeak: () => { peakLevel = 0; },
    soundRuns,
    offlineReady: () => offlineReady,
    volume: () => (muted ? 0 : volume),
    ended: () => ended,
    screenSize: () => canvas.width + 'x' + canvas.height,
    screenKind: () => document.body.dataset.screen || 'other',
    frame: () => pcFrame,  // the PC's frames so far
    // From a sample's making to the loudspeaker: the queue ahead of the clock and the output's own.
    soundLatencyMs: () => soundRuns() ?
      1000 * ((produced - audio.currentTime * RATE) / RATE + audio.baseLatency + (audio.outputLatency || 0)) : null,
  };

  // ---- offline: the service worker (sw.js) keeps what this visit loaded from its own site, the
  // page itself too, and serves it when the network fails ----
  let offlineReady = false;
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;  // file://, or a page without https
    const urls = new Set([location.href.split('#')[0], new URL('audio-output.js', location.href).href]);
    for (const entry of performance.getEntriesByType('resource')) {
      const url = new URL(entry.name);
      if (url.origin === location.origin) urls.add(url.href);
    }
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (e.data && e.data.kept) offlineReady = true;
    });
    navigator.serviceWorker.register('sw.js')
      .then(() => navigator.serviceWorker.ready)
      .then((registration) => registration.active.postMessage({keep: [...urls]}))
      .catch(() => {});
  }

  // ---- start-up: the issue's files, the script, then the program ----
  async function fetchBytes(url, options) {
    try {
      const r = await fetch(url, options);
      return r.ok ? new Uint8Array(await r.arrayBuffer()) : null;
    } catch (err) {
      return null;
    }
  }

  // The page shows an issue as this site's own, so it takes one from another site only where
  // this site's owner lists that site's origin (as https://example.org) in issue-origins.txt
  // beside the page, one a line.
  async function issueOriginAllowed(base) {
    if (base.origin === location.origin) return;
    const list = await fetchBytes(new URL('issue-origins.txt', location.href), { cache: 'no-store' });
    const origins = list ? new TextDecoder().decode(list).split('\n').map((line) => line.trim()) : [];
    if (!origins.includes(base.origin))
      throw new Error(`issue= takes an issue of this site, not of ${base.origin}: this site's ` +
                      'owner can list other sites in issue-origins.txt beside the page');
  }

  // The program's WebAssembly, compiled as it downloads where the server says what it is.
  async function compileProgram() {
    const response = await fetch('korvane.wasm', { credentials: 'same-origin' });
    if (!response.ok) throw new Error('cannot fetch the program korvane.wasm');
    if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm')
      return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
  }

  // ?follow=1 (or page), for an author whose issue_builder --watch writes into the folder the
  // page reads the issue from: every second the issue's files are fetched again, and those whose
  // bytes changed are put in the program's folder, which takes them in (MAGAZINE_FOLLOW).
  const follow = ['1', 'page'].includes(params.get('follow')) ? params.get('follow') : null;
  function followIssue(base, files) {
    const last = files.slice();
    const same = (a, b) => a && b && a.length === b.length && a.every((x, i) => x === b[i]);
    const look = async () => {
      for (let i = 0; i < ISSUE_FILES.length; ++i) {
        const bytes = await fetchBytes(new URL(ISSUE_FILES[i], base), { cache: 'no-store' });
        if (!bytes || same(bytes, last[i])) continue;
        last[i] = bytes;
        Module.FS.writeFile('/issue/' + ISSUE_FILES[i], bytes);
      }
      setTimeout(look, 1000);
    };
    setTimeout(look, 1000);
  }

  function showError(err) {
    say(String(err.message || err));
    console.error(err);
  }

  // Opened as a file, the page may fetch neither the program nor the issue (the browser's rule):
  // it says so where the picture would be, with a command that serves its folder.
  function notServed() {
    const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, '')) || '/';
    const quoted = /^[\w/.,:+-]+$/.test(folder) ? folder : `'${folder.replace(/'/g, `'\\''`)}'`;
    const notice = document.createElement('div');
    notice.id = 'notice';
    const line = (tag, text) => notice.appendChild(document.createElement(tag)).append(text);
    line('p', 'This page has to come from a web server: opened as a file, the browser lets it load ' +
              'neither the program nor the issue. Serve its folder, for example with');
    line('code', `python3 -m http.server -d ${quoted} 8000`);
    line('p', 'and open http://localhost:8000/ in the browser.');
    canvas.style.display = 'none';
    document.getElementById('monitor').appendChild(notice);
    say('Not served: see above.');
  }

  function start() {
    if (location.protocol === 'file:') return notServed();
    document.body.classList.toggle('plain', plainScreen);
    touchMode(!plainScreen && matchMedia('(pointer: coarse)').matches);
    layout();
    showState();
    offerLastPage();
    // The program, the issue and the script are fetched at once, each once: the program
    // compiles while the issue downloads, and starts when both are there.
    const program = compileProgram();
    let folder = params.get('issue') || 'issue/';
    if (!folder.endsWith('/')) folder += '/';
    const base = new URL(folder, location.href);
    const issue = issueOriginAllowed(base)
      .then(() => Promise.all(ISSUE_FILES.map((name) => fetchBytes(new URL(name, base)))));
    let script = Promise.resolve(null);
    if (params.has('script')) {
      // A script lies beside the page: a plain file name, no path.
      const name = params.get('script');
      if (!/^[\w][\w.-]*$/.test(name)) throw new Error('script= takes a file name beside the page');
      script = fetchBytes(new URL(name, location.href)).then((bytes) => {
        if (bytes === null) throw new Error('cannot fetch the script ' + name);
        return bytes;
      });
    }
    let files = [], scriptBytes = null;
    const loaded = Promise.all([issue, script]).then(([f, s]) => { files = f; scriptBytes = s; });
    window.Module = {
      page,
      arguments: startLink ? ['--open', `${startLink.article}:${startLink.page}`] : [],
      instantiateWasm(imports, receive) {
        Promise.all([program, loaded])
          .then(([module]) => WebAssembly.instantiate(module, imports)
            .then((instance) => receive(instance, module)))
          .catch(showError);
        return {};
      },
      // After the instance, so after the issue and the script have come.
      preRun: [() => {
        const FS = Module.FS;
        FS.mkdir('/issue');
        // The file system takes the fetched bytes as they are, without a copy: nothing else
        // writes to them.
        ISSUE_FILES.forEach((name, i) => { if (files[i]) FS.writeFile('/issue/' + name, files[i], { canOwn: true }); });
        if (params.has('machine')) Module.ENV.MAGAZINE_MACHINE = params.get('machine');
        if (follow) Module.ENV.MAGAZINE_FOLLOW = follow;
        if (scriptBytes) {
          FS.writeFile('/script.txt', scriptBytes);
          Module.ENV.MAGAZINE_SCRIPT = '/script.txt';
        }
      }],
      onRuntimeInitialized: () => {
        layout();
        keepForOffline();
        if (follow) followIssue(base, files);
      },
      print: (text) => console.log(text),
      printErr: (text) => {
        console.error(text);
        say(text);
      },
    };
    const runtime = document.createElement('script');
    runtime.src = 'korvane.js';
    document.body.appendChild(runtime);
  }
  try {
    start();
  } catch (err) {
    showError(err);
  }
})();
