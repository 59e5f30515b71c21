// Writes the picture of the page that the docs show (docs/view.png): `korvalith view` over the
// sample replay, in Debian's headless Chromium, once the page shows all the replay gave.
//
//   node tests/browser/view_screenshot.mjs OUTPUT.png
//
// `make view-screenshot` runs it with KORVALITH_TOOL, KORVALITH_PLUGIN and KORVALITH_SAMPLES set
// (see view_tool.mjs), in a network of its own where the build may make one, so that the engine
// binds its loopback endpoint as it does on a server.
import {ViewTool, launchBrowser, samplesDir} from './view_tool.mjs';

const output = process.argv[2];
if (!output) {
  console.error('usage: node view_screenshot.mjs OUTPUT.png');
  process.exit(2);
}

const view = new ViewTool(['--listen', '127.0.0.1:0', '--samples', samplesDir()]);
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext({viewport: {width: 1400, height: 1300}})).newPage();
  await page.goto(await view.url());
  await view.waitFor(/replayed \d+ sample messages/, 'the end of the replay');
  // What the replay gives: each camera's notice and the engine's, the losses counted as listed,
  // and the state of the loopback endpoint.
  await page.waitForFunction(() => {
    const cameras = [...document.querySelectorAll('section.camera')];
    const losses = document.querySelectorAll('#loss-list li').length;
    return cameras.length === 2
      && cameras.every((camera) => camera.querySelector('.diagnostics li') !== null)
      && document.querySelector('#engine .diagnostics li') !== null
      && !document.querySelector('#engine-loopback').hidden
      && losses > 0 && document.querySelector('#losses-total').textContent === `(${losses} in this run)`;
  }, null, {timeout: 30000});
  await page.screenshot({path: output, fullPage: true});
  console.error(`view_screenshot: wrote ${output}`);
} finally {
  await browser.close();
  await view.stop();
}
