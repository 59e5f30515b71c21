// Memory of `korvalith view` with eight pages open while the sample traffic loops; not a test, a
// measurement for the README. Run where port 788 is free (or in a private network):
//   KORVALITH_TOOL=build/bin/korvalith KORVALITH_PLUGIN=build/lib/libkorvalith_analytics_plugin.so \
//   KORVALITH_SAMPLES=samples node tests/browser/measure_memory.mjs [MINUTES] [RATE]
// Prints the tool's resident memory every 30 s while `korvalith send --loop` sends RATE messages a
// second (default 50), then the slope over the second half of the run.
import {spawn} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {ViewTool, launchBrowser, samplesDir, tool} from './view_tool.mjs';

const minutes = Number(process.argv[2] ?? 10);
const rate = Number(process.argv[3] ?? 50);
const PAGES = 8;
const SAMPLE_EVERY_MS = 30000;

const residentKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);

const view = new ViewTool(['--listen', '127.0.0.1:0', '--samples', samplesDir()]);
const url = await view.url();
await view.waitFor(/replayed \d+ sample messages/, 'the end of the replay');
const browser = await launchBrowser();
const pages = [];
for (let i = 0; i < PAGES; ++i) {
  const page = await (await browser.newContext()).newPage();
  await page.goto(url);
  pages.push(page);
}

const files = ['entrance.jsonl', 'car_park.jsonl'].map((name) => join(samplesDir(), name));
const loops = Math.ceil((minutes * 60 * rate) / 30) + 1;
const sender = spawn(tool(), ['send', '--rate', `${rate}/s`, '--loop', String(loops), ...files], {stdio: 'ignore'});

const samples = [];
const start = Date.now();
const record = () => {
  const kib = residentKiB(view.process.pid);
  const elapsedS = (Date.now() - start) / 1000;
  samples.push([elapsedS, kib]);
  console.log(`${elapsedS.toFixed(0).padStart(5)} s  ${(kib / 1024).toFixed(1)} MiB`);
};
record();
await new Promise((resolve) => {
  const timer = setInterval(() => {
    record();
    if (Date.now() - start >= minutes * 60000) {
      clearInterval(timer);
      resolve();
    }
  }, SAMPLE_EVERY_MS);
});
sender.kill();

const second = samples.filter(([s]) => s >= samples.at(-1)[0] / 2);
const slope = (second.at(-1)[1] - second[0][1]) / 1024 / ((second.at(-1)[0] - second[0][0]) / 60);
const dropped = await Promise.all(pages.map((page) => page.locator('#dropped').textContent()));
console.log(`after ${minutes} min: ${(samples.at(-1)[1] / 1024).toFixed(1)} MiB; second half: ${slope.toFixed(3)} MiB/min;`
  + ` pages that fell behind: ${dropped.filter((text) => text).length}`);
await browser.close();
await view.stop();
