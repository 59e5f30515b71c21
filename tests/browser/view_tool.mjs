// The pieces of a browser test of `korvalith view`: the built tool as a child process, messages
// sent to its engine with `korvalith send`, and Debian's Chromium driven by playwright-core.
//
// The tool whose view is tested is KORVALITH_VIEW_TOOL (default: KORVALITH_TOOL) with the plugin
// KORVALITH_PLUGIN; with KORVALITH_WINE it is the Windows build's korvalith.exe, run under that
// Wine (scripts/windows-browser-test). Messages are always sent by the Linux KORVALITH_TOOL.
import {spawn, spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, join} from 'node:path';

import {chromium} from 'playwright-core';

const required = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run these tests through ctest (make test)`);
  return value;
};

export const tool = () => required('KORVALITH_TOOL');
export const plugin = () => required('KORVALITH_PLUGIN');
export const samplesDir = () => required('KORVALITH_SAMPLES');
export const underWine = () => Boolean(process.env.KORVALITH_WINE);

// The program and arguments that run the tested tool with these arguments.
export const viewToolCommand = (args) => {
  const viewTool = process.env.KORVALITH_VIEW_TOOL || tool();
  return underWine() ? [process.env.KORVALITH_WINE, [viewTool, ...args]] : [viewTool, args];
};

// KORVALITH_CHROMIUM, else the first Chromium on PATH.
export const chromiumPath = () => {
  if (process.env.KORVALITH_CHROMIUM) return process.env.KORVALITH_CHROMIUM;
  for (const directory of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium-headless-shell', 'chromium']) {
      const candidate = join(directory, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium-headless-shell or chromium on PATH; set KORVALITH_CHROMIUM');
};

// Playwright gives the browser a fresh profile of its own (--user-data-dir) for each launch.
export const launchBrowser = () => chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  // The sandbox needs a user namespace that root does not get; as anyone else it stays on.
  chromiumSandbox: process.getuid?.() !== 0,
  args: [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
  ],
});

// Resolves with the first match of `pattern` in what the stream has given so far and gives later.
const waitForText = (output, pattern, what, timeoutMs) => new Promise((resolve, reject) => {
  const check = () => {
    const match = output.text.match(pattern);
    if (!match) return false;
    clearTimeout(timer);
    output.listeners.delete(check);
    resolve(match);
    return true;
  };
  const timer = setTimeout(() => {
    output.listeners.delete(check);
    reject(new Error(`no ${what} within ${timeoutMs} ms; standard error so far:\n${output.text}`));
  }, timeoutMs);
  if (!check()) output.listeners.add(check);
});

export class ViewTool {
  constructor(args) {
    this.workDir = mkdtempSync(join(tmpdir(), 'korvalith-view-'));
    this.stderr = {text: '', listeners: new Set()};
    this.process = spawn(...viewToolCommand(['view', '--plugin', plugin(), '--work-dir', this.workDir, ...args]),
      {stdio: ['pipe', 'ignore', 'pipe']});
    this.process.stdin.on('error', () => {}); // a tool that has exited already
    this.process.stderr.setEncoding('utf8');
    this.process.stderr.on('data', (chunk) => {
      this.stderr.text += chunk;
      for (const listener of [...this.stderr.listeners]) listener();
    });
    this.exited = new Promise((resolve) => this.process.on('exit', (code) => resolve(code)));
  }

  waitFor(pattern, what, timeoutMs = 30000) {
    return waitForText(this.stderr, pattern, what, timeoutMs);
  }

  async url() {
    return (await this.waitFor(/the page is at (http:\S+)/, 'page address'))[1];
  }

  // Sends these messages to the engine's ingest port as an appliance does.
  send(messages, port = 9011) {
    this.sendLines(messages.map((message) => JSON.stringify(message)), port);
  }

  // Sends each line as it stands, valid JSON or not.
  sendLines(lines, port = 9011, extraArgs = []) {
    const file = join(this.workDir, `send-${Date.now()}-${Math.random()}.jsonl`);
    writeFileSync(file, lines.join('\n') + '\n');
    const result = spawnSync(tool(), ['send', '--to', `tcp://127.0.0.1:${port}`, ...extraArgs, file],
      {encoding: 'utf8', maxBuffer: 1 << 26});
    if (result.status !== 0) throw new Error(`korvalith send failed: ${result.stderr}`);
  }

  // As sendLines(), without blocking this process meanwhile: resolves once all are sent.
  sendLinesMeanwhile(lines, extraArgs = [], port = 9011) {
    const file = join(this.workDir, `send-${Date.now()}-${Math.random()}.jsonl`);
    writeFileSync(file, lines.join('\n') + '\n');
    const sender = spawn(tool(), ['send', '--to', `tcp://127.0.0.1:${port}`, ...extraArgs, file], {stdio: 'ignore'});
    return new Promise((resolve, reject) => sender.on('exit', (code) =>
      (code === 0 ? resolve() : reject(new Error(`korvalith send exited with ${code}`)))));
  }

  async stop() {
    this.process.stdin.end('quit\n');
    const code = await this.exited;
    rmSync(this.workDir, {recursive: true, force: true});
    return code;
  }
}

export const ENTRANCE = '{6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}';
export const CAR_PARK = '{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}';
export const sourceId = (deviceId) => deviceId.replace(/[{}]/g, '');

// A meta message of one tracked object; bbox as [x0, y0, x1, y1].
export const metaMessage = (deviceId, trackId, className, bbox) => ({
  src_uuid: sourceId(deviceId),
  meta: {
    source: 'browser-test', topic: 'track', timestamp: Date.now(), process_time: 1,
    metadata: {annotations: [{track_id: trackId, class: className, score: 0.9, bbox}]},
  },
});
