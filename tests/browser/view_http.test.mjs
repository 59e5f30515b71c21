// `korvalith view` as an attacker, a slow client or a flood of traffic would meet it, over plain
// sockets: who is answered, what a request may cost, and what a page that joins costs the plugin.
// Each figure is printed, so that a run on an older build shows what these tests guard against.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {connect} from 'node:net';
import {join} from 'node:path';
import {after, before, describe, it} from 'node:test';

import {CAR_PARK, ENTRANCE, ViewTool, samplesDir, sourceId, underWine} from './view_tool.mjs';

const MiB = 1 << 20;

// VmRSS and VmHWM (the peak) of a process, in bytes.
const memoryOf = (pid) => {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+)`))[1]) * 1024;
  return {resident: kib('VmRSS'), peak: kib('VmHWM')};
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One raw request: the status of the answer (0: none, the connection was closed) and its headers.
const request = (port, head, {timeoutMs = 5000} = {}) => new Promise((resolve) => {
  const socket = connect(port, '127.0.0.1');
  let answer = '';
  const done = () => {
    clearTimeout(timer);
    socket.destroy();
    const status = Number(answer.match(/^HTTP\/1\.1 (\d{3})/)?.[1] ?? 0);
    const headers = answer.slice(0, answer.indexOf('\r\n\r\n')).toLowerCase();
    resolve({status, headers, answer});
  };
  const timer = setTimeout(done, timeoutMs);
  socket.setEncoding('latin1');
  socket.on('data', (chunk) => {
    answer += chunk;
    if (answer.includes('\r\n\r\n') && !/text\/event-stream/i.test(answer)) done();
    else if (/\r\n\r\n[\s\S]*event: state/.test(answer)) done();
  });
  socket.on('error', () => {});
  socket.on('close', done);
  socket.write(head);
});

const get = (port, target, headers = {}) => request(port, `GET ${target} HTTP/1.1\r\n`
  + Object.entries({Host: `127.0.0.1:${port}`, ...headers}).map(([name, value]) => `${name}: ${value}\r\n`).join('')
  + '\r\n');

// Writes `total` bytes after `head` as fast as the server takes them, until it closes: the bytes
// that went out.
const flood = (port, head, line, total) => new Promise((resolve) => {
  const socket = connect(port, '127.0.0.1');
  const chunk = Buffer.from(line.repeat(Math.ceil(MiB / line.length)));
  let sent = 0;
  const finish = () => { socket.destroy(); resolve(sent); };
  socket.on('error', finish);
  socket.on('close', finish);
  const pump = () => {
    while (sent < total) {
      sent += chunk.length;
      if (!socket.write(chunk)) return socket.once('drain', pump);
    }
    socket.end();
  };
  socket.on('connect', () => { socket.write(head); pump(); });
});

describe('korvalith view over plain HTTP', () => {
  let view;
  let port;
  let token;

  before(async () => {
    view = new ViewTool(['--listen', '127.0.0.1:0', '--device', ENTRANCE, '--device', CAR_PARK]);
    const url = new URL(await view.url());
    port = Number(url.port);
    token = url.searchParams.get('token') ?? '';
    await view.waitFor(/threadFuncZeromqLoop bind tcp:/, 'the engine listening', 30000).catch(() => {});
  });
  after(async () => {
    assert.equal(await view.stop(), 0);
  });

  it('answers only its own address, the traffic only with the token, and never another origin', async () => {
    const cases = [
      ['the page without the token', '/', {}, 200],
      ['its script without the token', '/view.js', {}, 200],
      ['no token, events', '/events', {}, 403],
      ['a wrong token, events', `/events?token=${'0'.repeat(64)}`, {}, 403],
      ['the token as a cookie, events', '/events', {Cookie: `korvalith_view_${port}=${token}`}, 403],
      ['a foreign Host', `/?token=${token}`, {Host: `evil.example:${port}`}, 403],
      ['a foreign Host, events', `/events?token=${token}`, {Host: `evil.example:${port}`}, 403],
      ['another origin', `/events?token=${token}`, {Origin: `http://evil.example:${port}`}, 403],
      ['the token', `/?token=${token}`, {}, 200],
      ['localhost with the port', `/?token=${token}`, {Host: `localhost:${port}`}, 200],
      ['the events with the token', `/events?token=${token}`, {}, 200],
      ['an unknown path', `/nothing?token=${token}`, {}, 404],
    ];
    for (const [what, target, headers, expected] of cases) {
      const answer = await get(port, target, headers);
      assert.equal(answer.status, expected, what);
      // The same headers on every answer, refusals and 404s too; and never a cookie, which the
      // browser would hand to every other server on this host.
      assert.match(answer.headers, /content-security-policy: default-src 'none'/, what);
      assert.match(answer.headers, /x-content-type-options: nosniff/, what);
      assert.doesNotMatch(answer.headers, /set-cookie/, what);
      if (expected !== 200) assert.doesNotMatch(answer.answer, /typeNames|event: state/, what);
    }
  });

  it('refuses other methods, bodies and oversized heads with their statuses', async () => {
    const host = `Host: 127.0.0.1:${port}\r\n`;
    const cases = [
      ['POST', `POST /?token=${token} HTTP/1.1\r\n${host}Content-Length: 5\r\n\r\nhello`, 405],
      ['a GET with a body', `GET /?token=${token} HTTP/1.1\r\n${host}Content-Length: 5\r\n\r\nhello`, 413],
      ['a chunked GET', `GET /?token=${token} HTTP/1.1\r\n${host}Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n`, 413],
      ['a long request line', `GET /${'a'.repeat(10000)} HTTP/1.1\r\n${host}\r\n`, 414],
      ['too many header lines', `GET / HTTP/1.1\r\n${host}${'X-A: b\r\n'.repeat(100)}\r\n`, 431],
      ['too many header bytes', `GET / HTTP/1.1\r\n${host}X-A: ${'b'.repeat(9000)}\r\n\r\n`, 431],
    ];
    for (const [what, head, expected] of cases) {
      const answer = await request(port, head);
      assert.equal(answer.status, expected, what);
      assert.match(answer.headers, /content-security-policy/, what);
    }
  });

  it('keeps its memory when a request sends a GiB of body or 512 MiB of headers', async () => {
    const pid = view.process.pid;
    const before = memoryOf(pid);
    const body = await flood(port, `POST /nothing HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: ${1 << 30}\r\n\r\n`,
      'x', 1 << 30);
    const headers = await flood(port, `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`,
      `X-Fill: ${'a'.repeat(1000)}\r\n`, 512 * MiB);
    await sleep(200);
    const afterFloods = memoryOf(pid);
    const grewMiB = (afterFloods.peak - before.peak) / MiB;
    console.log(`floods: ${(body / MiB).toFixed(0)} MiB of body and ${(headers / MiB).toFixed(0)} MiB of headers taken;`
      + ` peak memory ${(before.peak / MiB).toFixed(1)} -> ${(afterFloods.peak / MiB).toFixed(1)} MiB,`
      + ` resident ${(afterFloods.resident / MiB).toFixed(1)} MiB`);
    assert.ok(grewMiB < 8, `the peak grew by ${grewMiB.toFixed(1)} MiB`);
    assert.equal((await get(port, `/?token=${token}`)).status, 200);
  });

  it('answers a page within a second while 40 clients trickle their heads and 1000 connections idle', async () => {
    const sockets = [];
    const open = () => new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1', () => resolve(socket));
      socket.on('error', () => resolve(socket));
      sockets.push(socket);
    });
    const trickling = [];
    for (let i = 0; i < 40; ++i) {
      const socket = await open();
      socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
      trickling.push(setInterval(() => socket.write('X-Slow: 1\r\n'), 2000));
    }
    await Promise.all(Array.from({length: 1000}, open));
    const times = [];
    try {
      for (let i = 0; i < 6; ++i) {
        const start = performance.now();
        const answer = await get(port, `/?token=${token}`);
        times.push(performance.now() - start);
        assert.equal(answer.status, 200, `request ${i}`);
        await sleep(500);
      }
    } finally {
      for (const timer of trickling) clearInterval(timer);
      for (const socket of sockets) socket.destroy();
    }
    console.log(`GET / beside 40 slow and 1000 idle connections: ${times.map((ms) => ms.toFixed(0)).join(', ')} ms`);
    assert.ok(Math.max(...times) < 1000, `slowest ${Math.max(...times).toFixed(0)} ms`);
  });

  it('takes nothing for the engine card from a message that quotes the relay', async () => {
    const engineOf = async () => {
      const answer = await request(port, `GET /events?token=${token} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
      return JSON.parse(answer.answer.match(/event: state\ndata: (.*)\n/)[1]).engine;
    };
    const before = await engineOf();
    assert.equal(before.phase, 'running');
    // Invalid JSON: the agent's exception line quotes the string up to the bad escape.
    const spoof = (text) => `{"src_uuid":"${sourceId(ENTRANCE)}","caption":"${text}\\q"}`;
    const lines = [spoof('threadFuncZeromqLoop terminated!!')];
    for (let i = 0; i < 200; ++i) lines.push(spoof(`threadFuncZeromqLoop bind tcp://*:${20000 + i}`));
    view.sendLines(lines);
    await view.waitFor(/exception lines left out|20199/, 'the exception lines', 10000).catch(() => {});
    await sleep(1000);
    const afterSpoof = await engineOf();
    console.log(`engine card after ${lines.length} spoofing messages: ${afterSpoof.phase},`
      + ` ${afterSpoof.endpoints.length} endpoint(s)`);
    assert.deepEqual(afterSpoof, before);
  });

  // Its figures are the handler's time and the process's memory: a sanitizer's own cost, and its
  // slowness at parsing a mebibyte, would be measured instead.
  const sanitized = process.env.KORVALITH_SANITIZER ? `under the ${process.env.KORVALITH_SANITIZER} sanitizer` : false;
  it('keeps the handler unhurried and the memory in budget while pages join during ~1 MiB events', {skip: sanitized}, async () => {
    const pid = view.process.pid;
    // A face recognition of the samples, its texts swollen to 1 MiB in all.
    const sample = JSON.parse(readFileSync(join(samplesDir(), 'entrance.jsonl'), 'utf8').split('\n')
      .find((line) => line.includes('"trigger_type":"FR"')));
    const event = (deviceId, i) => JSON.stringify({
      ...sample, src_uuid: sourceId(deviceId), caption: `big ${i}`, description: 'N'.repeat(MiB - 2000),
    });
    // The state fills first: 50 events per camera.
    const fill = [];
    for (let i = 0; i < 60; ++i) fill.push(event(ENTRANCE, i), event(CAR_PARK, i));
    view.sendLines(fill);

    // One page reads the stream and the handler's stamps; three pages join again and again meanwhile.
    const stamps = [];
    const reader = connect(port, '127.0.0.1');
    reader.setEncoding('latin1');
    let pending = '';
    reader.on('data', (chunk) => {
      pending += chunk;
      // The handler's stamps of the event packets sent while the pages join.
      for (let end = pending.indexOf('\n\n'); end >= 0; end = pending.indexOf('\n\n')) {
        const message = pending.slice(0, end);
        pending = pending.slice(end + 2);
        const match = message.match(/\nid: \d+:([\d.]+)\ndata: .*?"caption":"big (\d+)"/);
        if (match && Number(match[2]) >= 100) stamps.push(Number(match[1]));
      }
    });
    reader.on('error', () => {});
    reader.write(`GET /events?token=${token} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
    await sleep(500);

    let joining = true;
    let joins = 0;
    const joiner = async () => {
      while (joining) {
        await request(port, `GET /events?token=${token} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`, {timeoutMs: 10000});
        ++joins;
      }
    };
    const joiners = [joiner(), joiner(), joiner()];
    const traffic = [];
    for (let i = 0; i < 100; ++i) traffic.push(event(i % 2 ? CAR_PARK : ENTRANCE, 100 + i));
    const start = performance.now();
    await view.sendLinesMeanwhile(traffic, ['--rate', '20/s']);
    const sendMs = performance.now() - start;
    await sleep(500);
    joining = false;
    await Promise.all(joiners);
    reader.destroy();

    const unique = [...new Set(stamps)].sort((a, b) => a - b);
    const gaps = unique.slice(1).map((stamp, i) => stamp - unique[i]);
    const longest = Math.max(0, ...gaps);
    const peakMiB = memoryOf(pid).peak / MiB;
    console.log(`pages joining: ${joins} joins during ${(sendMs / 1000).toFixed(1)} s of 1 MiB events at 20/s;`
      + ` ${unique.length} packets, longest gap between handler stamps ${longest.toFixed(1)} ms;`
      + ` peak memory ${peakMiB.toFixed(0)} MiB`);
    assert.ok(joins >= 6, `only ${joins} joins`);
    assert.ok(unique.length >= 90, `only ${unique.length} packets`);
    // Under Wine the same run gave 64 to 80 ms on 15 cores but 120 ms on the 2 of CI, where the
    // Linux tool gives 66 to 74 ms: a Windows tool under Wine is held to the 50 ms between two
    // messages five times over.
    const gapBound = underWine() ? 250 : 100;
    assert.ok(longest < gapBound, `a gap of ${longest.toFixed(1)} ms`);
    assert.ok(peakMiB < 256, `peak ${peakMiB.toFixed(0)} MiB`);
  });
});
