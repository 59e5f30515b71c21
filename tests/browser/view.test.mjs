// `korvalith view` with the sample traffic, seen in a real browser: what the page shows is checked
// against the packets of the tool's own event stream, the plugin's manifest and the samples.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {createServer} from 'node:http';
import {createServer as createNetServer} from 'node:net';
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';

import {
  CAR_PARK, ENTRANCE, ViewTool, launchBrowser, metaMessage, plugin, samplesDir, underWine, viewToolCommand,
} from './view_tool.mjs';

const WAIT_MS = 20000;

// The readable names of the device agent manifest, as `korvalith manifests` prints it.
const manifestNames = () => {
  const workDir = mkdtempSync(join(tmpdir(), 'korvalith-manifests-'));
  const result = spawnSync(...viewToolCommand(['manifests', '--plugin', plugin(), '--work-dir', workDir]),
    {encoding: 'utf8'});
  rmSync(workDir, {recursive: true, force: true});
  assert.equal(result.status, 0, result.stderr);
  const manifest = JSON.parse(result.stdout).deviceAgent;
  return new Map([...manifest.eventTypes, ...manifest.objectTypes].map((type) => [type.id, type.name]));
};

// Every server-sent event of the page's stream, read beside the browser.
const readStream = async (url, messages, signal) => {
  // The address that the tool printed carries the token in its query.
  const events = new URL('/events', url);
  events.search = new URL(url).search;
  const response = await fetch(events, {signal});
  const decoder = new TextDecoder();
  let buffer = '';
  for await (const chunk of response.body) {
    buffer += decoder.decode(chunk, {stream: true});
    for (let end = buffer.indexOf('\n\n'); end >= 0; end = buffer.indexOf('\n\n')) {
      const message = {};
      for (const line of buffer.slice(0, end).split('\n')) {
        const colon = line.indexOf(': ');
        if (colon > 0) message[line.slice(0, colon)] = line.slice(colon + 2);
      }
      buffer = buffer.slice(end + 2);
      if (message.event) messages.push(message);
    }
  }
};

const waitUntil = async (what, condition, timeoutMs = WAIT_MS) => {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
};

const camera = (page, deviceId) => page.locator(`section.camera[data-device="${deviceId}"]`);
const eventTexts = (page, deviceId) => camera(page, deviceId).locator('.events li').allTextContents();

// The colour of one pixel of a camera's canvas, as "#rrggbb".
const pixel = (page, deviceId, x, y) => page.evaluate(({deviceId, x, y}) => {
  const canvas = document.querySelector(`section.camera[data-device="${deviceId}"] canvas`);
  const [r, g, b] = canvas.getContext('2d').getImageData(Math.round(x), Math.round(y), 1, 1).data;
  return '#' + [r, g, b].map((value) => value.toString(16).padStart(2, '0')).join('');
}, {deviceId, x, y});

const drawnTrack = (page, deviceId, trackDigits) => page.evaluate(({deviceId, trackDigits}) =>
  window.korvalithView.drawn(deviceId).find((box) => box.label.split(' ')[1] === trackDigits), {deviceId, trackDigits});

describe('korvalith view in a browser', () => {
  let names;
  let view;
  let url;
  let browser;
  let page;
  const stream = [];
  const pageErrors = [];
  const streamStop = new AbortController();

  // Each in a browser context of its own, as a browser holds only six connections to one address
  // for all its tabs, and every open page keeps one.
  const openPage = async () => {
    const opened = await (await browser.newContext({viewport: {width: 1400, height: 1300}})).newPage();
    opened.on('pageerror', (error) => pageErrors.push(`page error: ${error.message}`));
    opened.on('console', (message) => {
      // Less the browser's advice on the test's own reading of the canvas pixels.
      if ((message.type() === 'error' || message.type() === 'warning')
        && !message.text().startsWith('Canvas2D: Multiple readback')) pageErrors.push(`console: ${message.text()}`);
    });
    opened.on('dialog', (dialog) => {
      pageErrors.push(`dialog: ${dialog.message()}`);
      dialog.dismiss();
    });
    await opened.goto(url);
    return opened;
  };

  before(async () => {
    names = manifestNames();
    view = new ViewTool(['--listen', '127.0.0.1:0', '--samples', samplesDir()]);
    url = await view.url();
    readStream(url, stream, streamStop.signal).catch(() => {});
    browser = await launchBrowser();
    page = await openPage();
    await view.waitFor(/replayed \d+ sample messages/, 'the end of the replay');
  });

  after(async () => {
    streamStop.abort();
    await browser?.close();
    if (view) assert.equal(await view.stop(), 0, view.stderr.text);
  });

  it('shows both sample cameras with their events, newest first, under the manifest names', async () => {
    for (const deviceId of [ENTRANCE, CAR_PARK]) {
      const events = stream.filter((message) => message.event === 'packet')
        .map((message) => JSON.parse(message.data))
        .filter((packet) => packet.device === deviceId && packet.packet === 'event');
      assert.ok(events.length > 3, `the samples give ${deviceId} several events`);
      const expected = events.reverse().map((packet) => packet.items[0])
        .map((event) => [names.get(event.typeId), `"${event.caption}"`, event.description]);
      await waitUntil(`${deviceId}'s events`, async () => (await eventTexts(page, deviceId)).length === expected.length);
      const shown = await eventTexts(page, deviceId);
      shown.forEach((text, i) => {
        assert.match(text, /^\d\d:\d\d:\d\d\.\d\d\d /, 'the packet time in milliseconds');
        for (const part of expected[i]) assert.ok(text.includes(part), `event ${i}: "${text}" has "${part}"`);
      });
    }
    // The counter's value goes with its event, and the counter object is shown as its value.
    const counted = (await eventTexts(page, CAR_PARK)).find((text) => text.includes('Counter'));
    assert.match(counted, /count 42$/);
    assert.equal(await camera(page, CAR_PARK).locator('.counter').textContent(), 'Barrier north: 42');
    assert.ok(!(await page.evaluate((id) => window.korvalithView.drawn(id), CAR_PARK))
      .some((box) => box.typeId.endsWith('obj_counter')), 'no box for the counter');
  });

  it('lists the losses of samples/losses.jsonl with their reasons', async () => {
    const expected = readFileSync(join(samplesDir(), 'losses.jsonl'), 'utf8').split('\n')
      .filter((line) => line.startsWith('# expect: ') && line.includes(' exception: '))
      .map((line) => line.slice('# expect: '.length).split(' exception: '));
    assert.ok(expected.length > 5);
    await waitUntil('every loss', async () => (await page.locator('#loss-list li').count()) >= expected.length);
    const shown = await page.locator('#loss-list li').allTextContents();
    for (const [operation, reason] of expected) {
      assert.ok(shown.some((text) => text.includes(` lost in ${operation}: ${reason}`)),
        `a loss of ${operation}: ${reason}`);
    }
    assert.match(await page.locator('#engine-endpoints').textContent(), /listens on tcp:\/\/\*:9011/);
    // Port 788 takes root on Linux; Windows gives it to anyone.
    if (underWine() || process.getuid?.() === 0) {
      assert.equal(await page.locator('#engine-loopback').textContent(),
        'loopback tcp://127.0.0.1:788 bound, for outside subscribers (korvalith tap)');
    } else {
      assert.match(await page.locator('#engine-loopback').textContent(), /^loopback tcp:\S+ not bound: /);
    }
    // The figures come a moment after the losses they count: the total then agrees with the list.
    await waitUntil('the losses total of the list', async () =>
      (await page.locator('#losses-total').textContent()) === `(${shown.length} in this run)`);
  });

  it('shows the diagnostic events on their camera\'s card and on the engine\'s', async () => {
    const nearMiss = page.locator('#engine .diagnostics li');
    await waitUntil('the engine\'s event', async () => (await nearMiss.count()) > 0);
    assert.match(await nearMiss.first().textContent(),
      /^Camera id nearly matches: 1 message for camera id "6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d" reached no camera/);
    for (const deviceId of [ENTRANCE, CAR_PARK]) {
      const told = camera(page, deviceId).locator('.diagnostics li');
      await waitUntil(`${deviceId}'s event`, async () => (await told.count()) > 0);
      const text = await told.first().textContent();
      assert.ok(text.startsWith(`Packets lost: 1 packet of camera ${deviceId} lost:`), text);
      // Beside the notice, which counts since the one before, the running total of the figures.
      const figure = camera(page, deviceId).locator('[data-figure="losses"] dd');
      const note = camera(page, deviceId).locator('.diagnostics-note');
      await waitUntil(`${deviceId}'s running total beside its notices`, async () => (await note.textContent())
        .endsWith(`Losses in this run so far: ${await figure.textContent()}.`));
      assert.match(await note.textContent(), /^Notices: at most one of a kind a minute, each counting what came since/);
    }
    assert.ok(await page.locator('#engine .diagnostics-note').isVisible());
    assert.doesNotMatch(await page.locator('#engine .diagnostics-note').textContent(), /Losses/);
  });

  it('leaves a screenshot of the sample traffic', async () => {
    const path = process.env.KORVALITH_SCREENSHOT;
    if (path) await page.screenshot({path, fullPage: true});
  });

  it('draws a box where an object packet puts it, in the colour of its type', async () => {
    // Track 901 is 0x385: the last digits of its track id.
    view.send([metaMessage(ENTRANCE, 901, 'car', [0.1, 0.5, 0.3, 0.8])]);
    const box = await waitUntil('the car', () => drawnTrack(page, ENTRANCE, '0385'));
    assert.equal(box.label, 'car 0385');
    assert.deepEqual([box.x, box.y, box.w, box.h].map(Math.round), [64, 180, 128, 108]);
    const colour = await page.evaluate(() => window.korvalithView.colourOf('korvalith.plugin.obj_car'));
    // Its left and bottom edges, and not the inside nor the frame beside it.
    assert.equal(await pixel(page, ENTRANCE, 64, 234), colour);
    assert.equal(await pixel(page, ENTRANCE, 128, 288), colour);
    assert.notEqual(await pixel(page, ENTRANCE, 128, 234), colour);
    assert.notEqual(await pixel(page, ENTRANCE, 40, 234), colour);
  });

  it('moves a track\'s box and keeps its label across packets', async () => {
    view.send([metaMessage(ENTRANCE, 902, 'person', [0.5, 0.2, 0.6, 0.6])]);
    const first = await waitUntil('the person', () => drawnTrack(page, ENTRANCE, '0386'));
    view.send([metaMessage(ENTRANCE, 902, 'person', [0.7, 0.3, 0.8, 0.7])]);
    const moved = await waitUntil('the person moved',
      async () => { const box = await drawnTrack(page, ENTRANCE, '0386'); return box && box.x !== first.x && box; });
    assert.equal(moved.label, first.label);
    assert.equal(moved.trackId, first.trackId);
    assert.deepEqual([moved.x, moved.y].map(Math.round), [448, 108]);
    // The trail from the old centre to the new one: white, fading, halfway between them.
    const trailPixel = await pixel(page, ENTRANCE, (352 + 480) / 2, (144 + 180) / 2);
    assert.notEqual(trailPixel, '#20242c');
  });

  it('shows a hostile caption as text and runs nothing of it', async () => {
    const hostile = '<img src=x onerror="window.pwned=1"></script><script>window.pwned=2</script>';
    const sample = readFileSync(join(samplesDir(), 'entrance.jsonl'), 'utf8').split('\n')
      .find((line) => line.includes('"trigger_type":"Counter"'));
    const message = JSON.parse(sample);
    message.caption = hostile;
    message.description = '<b>bold</b>';
    view.send([message]);
    await waitUntil('the hostile event', async () => (await eventTexts(page, ENTRANCE))[0]?.includes(hostile));
    const newest = camera(page, ENTRANCE).locator('.events li').first();
    assert.ok((await newest.textContent()).includes('<b>bold</b>'));
    assert.equal(await page.locator('section.camera img, section.camera script, section.camera b').count(), 0);
    assert.equal(await camera(page, ENTRANCE).locator('.counter').textContent(), `${hostile}: 17`);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
  });

  it('keeps the token to itself: no cookie, out of the address bar, still there on reload and in a second tab', async () => {
    // Another web server on this host, which the operator's browser visits next.
    const seen = [];
    const other = createServer((request, response) => {
      seen.push(request.headers.cookie ?? '');
      response.end('other');
    });
    await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
    const context = await browser.newContext();
    try {
      const opened = await context.newPage();
      opened.on('pageerror', (error) => pageErrors.push(`page error: ${error.message}`));
      const cookieHeaders = [];
      opened.on('response', async (response) => {
        const cookie = await response.headerValue('set-cookie').catch(() => null);
        if (cookie !== null) cookieHeaders.push(`${response.url()}: ${cookie}`);
      });
      const token = new URL(url).searchParams.get('token');
      assert.ok(token);
      const live = async (target) => {
        await waitUntil('the page live', async () =>
          (await target.locator('#connection').textContent()) === 'live'
          && (await target.locator('section.camera').count()) === 2);
        assert.doesNotMatch(target.url(), /token/);
      };
      await opened.goto(url);
      await live(opened);
      await opened.reload();
      await live(opened);
      // A second tab from the address that the tool printed.
      const second = await context.newPage();
      await second.goto(url);
      await live(second);
      await second.close();

      assert.deepEqual(cookieHeaders, []);
      assert.deepEqual(await context.cookies(), []);
      await opened.goto(`http://127.0.0.1:${other.address().port}/`);
      assert.ok(seen.length > 0);
      for (const cookie of seen) assert.ok(!cookie.includes(token), cookie);

      // Without the token the page loads, but its stream is refused, and it says so.
      const bare = new URL(url);
      bare.search = '';
      const stranger = await (await browser.newContext()).newPage();
      await stranger.goto(bare.href);
      await waitUntil('the refusal shown', async () =>
        (await stranger.locator('#connection').textContent()).startsWith('refused'));
      assert.equal(await stranger.locator('section.camera').count(), 0);
      await stranger.context().close();
    } finally {
      await context.close();
      other.close();
    }
  });

  it('gives a page opened late the current state', async () => {
    const late = await openPage();
    for (const deviceId of [ENTRANCE, CAR_PARK]) {
      await waitUntil('the late page\'s events', async () =>
        (await eventTexts(late, deviceId)).length === (await eventTexts(page, deviceId)).length);
      assert.deepEqual(await eventTexts(late, deviceId), await eventTexts(page, deviceId));
      const boxes = (target) => target.evaluate((id) => window.korvalithView.drawn(id), deviceId);
      await waitUntil('the late page\'s boxes', async () => (await boxes(late)).length > 0);
      assert.deepEqual(await boxes(late), await boxes(page));
    }
    assert.deepEqual(await late.locator('#loss-list li').allTextContents(),
      await page.locator('#loss-list li').allTextContents());
    assert.equal(await late.locator('#engine-endpoints').textContent(),
      await page.locator('#engine-endpoints').textContent());
    await late.context().close();
  });

  it('serves eight pages at once, each with every packet, and measures the handler-to-box time', async () => {
    const pages = await Promise.all(Array.from({length: 8}, () => openPage()));
    await Promise.all(pages.map((opened) => waitUntil('a page\'s state', () =>
      opened.locator('section.camera').count().then((count) => count === 2))));
    const messages = Array.from({length: 100}, (_, i) =>
      metaMessage(CAR_PARK, 1000 + i, 'car', [0.01 * (i % 50), 0.1, 0.01 * (i % 50) + 0.2, 0.4]));
    view.send(messages);
    // Track 1099 is 0x44B.
    for (const opened of [page, ...pages])
      await waitUntil('the last car on every page', () => drawnTrack(opened, CAR_PARK, '044B'));
    for (const opened of pages) {
      assert.ok(await opened.locator('#dropped').isHidden(), 'no page fell behind');
      await opened.context().close();
    }
    const latencies = await page.evaluate(() => window.korvalithView.latencies());
    assert.ok(latencies.length >= 100);
    const sorted = [...latencies].sort((a, b) => a - b);
    const p50 = sorted[Math.floor(sorted.length / 2)];
    console.log(`handler to box on the page: p50 ${p50.toFixed(1)} ms, p90 ${
      sorted[Math.floor(sorted.length * 0.9)].toFixed(1)} ms over ${sorted.length} packets`);
    assert.ok(p50 < 1000, `p50 ${p50} ms`);
  });

  it('had no page error', () => {
    assert.deepEqual(pageErrors, []);
  });

  it('refuses a port that the running view holds, with a clear error', async () => {
    const port = new URL(url).port;
    const second = new ViewTool(['--listen', `127.0.0.1:${port}`]);
    assert.equal(await second.exited, 1);
    assert.match(second.stderr.text, new RegExp(`cannot listen on 127\\.0\\.0\\.1:${port}: another program listens there`));
    await second.stop();
  });
});

describe('korvalith view stopped by a signal', () => {
  // Wine gives a Windows program SIGINT as the console's Ctrl+C; Ctrl+Break, which no signal
  // gives, is the StopSignal unit test's.
  const signals = underWine() ? [['SIGINT', 'Ctrl+C']] : [['SIGINT', 'SIGINT'], ['SIGTERM', 'SIGTERM']];
  for (const [signal, name] of signals) {
    it(`releases the plugin with a page's stream open on ${name}`, async () => {
      const view = new ViewTool(['--listen', '127.0.0.1:0']);
      const events = [];
      readStream(await view.url(), events, AbortSignal.timeout(WAIT_MS)).catch(() => {});
      await waitUntil('the page\'s state', () => events.some((message) => message.event === 'state'));
      view.process.kill(signal);
      assert.equal(await view.exited, 0, view.stderr.text);
      assert.match(view.stderr.text, /stopping on a signal/);
      assert.match(view.stderr.text, /released the agents, the engine and the plugin/);
      await view.stop();
    });
  }
});

describe('korvalith view with the loopback endpoint held by another process', () => {
  it('shows on the engine\'s card that it is not bound, and why', async () => {
    // The test runs in a network namespace of its own, or under the engine tests' lock.
    // Where this process may not take the port, the engine may not either.
    const holder = createNetServer();
    await new Promise((resolve, reject) => {
      holder.once('error', (error) => (error.code === 'EACCES' ? resolve() : reject(error)));
      holder.listen(788, '127.0.0.1', resolve);
    });
    const view = new ViewTool(['--listen', '127.0.0.1:0']);
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(await view.url());
      const loopback = page.locator('#engine-loopback');
      await waitUntil('the loopback endpoint\'s state', async () => (await loopback.isVisible())
        && (await loopback.textContent()).includes('not bound'));
      assert.match(await loopback.textContent(),
        /^loopback tcp:\/\/127\.0\.0\.1:788 not bound: (Address (already )?in use|Permission denied) \(\d+\); the cameras are still served/);
    } finally {
      await browser.close();
      if (holder.listening) holder.close();
      assert.equal(await view.stop(), 0, view.stderr.text);
    }
  });
});

describe('korvalith view options', () => {
  it('refuses a listen address without a port', async () => {
    const view = new ViewTool(['--listen', '127.0.0.1']);
    assert.equal(await view.exited, 2);
    assert.match(view.stderr.text, /'127\.0\.0\.1' is not ADDR:PORT/);
    await view.stop();
  });

  it('refuses the stream of the traffic without the run token, or with another one', async () => {
    const view = new ViewTool(['--listen', '127.0.0.1:0']);
    const url = await view.url();
    const events = new URL('/events', url);
    const bare = new URL(events);
    events.search = new URL(url).search;
    assert.equal((await fetch(bare)).status, 403);
    const other = new URL(events);
    other.searchParams.set('token', '0'.repeat(64));
    assert.equal((await fetch(other)).status, 403);
    const answer = await fetch(events, {signal: AbortSignal.timeout(WAIT_MS)});
    assert.equal(answer.status, 200);
    await answer.body.cancel();
    assert.equal(await view.stop(), 0);
  });

  it('serves without a token only on loopback with --no-token', async () => {
    const everywhere = new ViewTool(['--listen', '0.0.0.0:0', '--no-token']);
    assert.equal(await everywhere.exited, 2);
    assert.match(everywhere.stderr.text, /--no-token: only with a loopback --listen address/);
    await everywhere.stop();

    const view = new ViewTool(['--listen', '127.0.0.1:0', '--no-token']);
    const url = await view.url();
    assert.doesNotMatch(url, /token=/);
    assert.equal((await fetch(url)).status, 200);
    assert.equal((await fetch(new URL('/events', url), {headers: {Origin: 'http://evil.example'}})).status, 403);
    assert.equal(await view.stop(), 0);
  });
});

