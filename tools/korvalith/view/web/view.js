// The live page of `korvalith view`. Every text shown comes from the network, so every text is
// set as text (textContent, fillText), never as markup.
'use strict';

(() => {
  const MAX_EVENTS = 50; // per camera
  const MAX_LOSSES = 100;
  const MAX_DIAGNOSTICS = 20; // per card
  const MAX_TRACKS = 200; // trails per camera
  const TRAIL_MS = 5000;
  const MAX_LATENCIES = 500;
  const REDRAW_MS = 250; // so that the trails fade while no packet comes
  const TRACK_DIGITS = 4;
  const PALETTE = [
    '#e6194b', '#3cb44b', '#ffe119', '#4363d8', '#f58231', '#42d4f4',
    '#f032e6', '#bfef45', '#fabed4', '#dcbeff', '#fffac8', '#aaffc3',
  ];
  const BACKGROUND = '#20242c';

  let typeNames = {};
  let counterTypeId = '';
  const cameras = new Map(); // device id -> camera
  const latencies = []; // ms from the tool's handler to the box on the page
  const drawnPackets = []; // {seq, handlerMs} waiting for the next frame

  const byId = (id) => document.getElementById(id);
  const element = (tag, className, text) => {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = String(text);
    return node;
  };
  const asText = (value) => (typeof value === 'string' ? value : JSON.stringify(value ?? ''));
  const nameOf = (typeId) => typeNames[typeId] ?? asText(typeId);
  const trimList = (list, max) => { while (list.children.length > max) list.lastElementChild.remove(); };

  const colourOf = (typeId) => {
    let hash = 0;
    for (const char of asText(typeId)) hash = (hash * 31 + char.codePointAt(0)) >>> 0;
    return PALETTE[hash % PALETTE.length];
  };

  const trackDigits = (trackId) => asText(trackId).replace(/[{}-]/g, '').slice(-TRACK_DIGITS);

  const localTime = (timestampUs) => {
    const date = new Date(Number(timestampUs) / 1000);
    const pad = (value, width) => String(value).padStart(width, '0');
    return `${pad(date.getHours(), 2)}:${pad(date.getMinutes(), 2)}:${pad(date.getSeconds(), 2)}`
      + `.${pad(date.getMilliseconds(), 3)}`;
  };

  const attributeOf = (item, name) => {
    const found = (item.attributes ?? []).find((attribute) => attribute.name === name);
    return found ? asText(found.value) : '';
  };

  const labelOf = (item) => {
    const caption = attributeOf(item, 'caption');
    return [nameOf(item.typeId), trackDigits(item.trackId), caption].filter((part) => part !== '').join(' ');
  };

  const isCounterPacket = (items) => items.length > 0 && items.every((item) => item.typeId === counterTypeId);

  // One camera's part of the page.
  const cameraOf = (deviceId) => {
    const id = asText(deviceId);
    if (cameras.has(id)) return cameras.get(id);
    const node = byId('camera-template').content.firstElementChild.cloneNode(true);
    node.dataset.device = id;
    node.querySelector('.camera-label').textContent = id.replace(/^\{/, '').slice(0, 8);
    node.querySelector('.camera-id').textContent = id;
    byId('cameras').append(node);
    const camera = {
      id,
      node,
      canvas: node.querySelector('canvas'),
      objects: [], // of the latest object packet
      trails: new Map(), // track id -> [{x, y, t}]
      pendingCounter: null, // the counter object that came just before an event packet
      drawn: [],
      losses: 0, // in this run so far, as the figures count them
    };
    cameras.set(id, camera);
    draw(camera);
    return camera;
  };

  // The notices come at most once a minute per kind, each counting what came since the one
  // before; beside them, a camera's running total, so that "1 packet lost" and the total of the
  // figures never seem to contradict each other.
  const showDiagnosticsNote = (card, camera) => {
    const note = card.querySelector('.diagnostics-note');
    if (card.querySelector('.diagnostics').children.length === 0) {
      note.hidden = true;
      return;
    }
    note.hidden = false;
    note.textContent = 'Notices: at most one of a kind a minute, each counting what came since the one before.'
      + (camera ? ` Losses in this run so far: ${camera.losses}.` : '');
  };

  const showFigures = (figures) => {
    const labels = [
      ['eventPackets', 'event packets'], ['objectPackets', 'object packets'], ['objects', 'objects'],
      ['tracks', 'tracks seen'], ['losses', 'losses'], ['packetsPerSecond', 'packets/s'],
    ];
    for (const [id, values] of Object.entries(figures.cameras ?? {})) {
      const camera = cameraOf(id);
      camera.losses = Number(values.losses ?? 0);
      showDiagnosticsNote(camera.node, camera);
      const list = camera.node.querySelector('.figures');
      list.replaceChildren(...labels.map(([key, label]) => {
        const entry = element('div');
        entry.dataset.figure = key;
        const value = key === 'packetsPerSecond' ? Number(values[key] ?? 0).toFixed(1) : values[key] ?? 0;
        entry.append(element('dt', '', label), element('dd', '', value));
        return entry;
      }));
    }
    byId('losses-total').textContent = `(${figures.lossesTotal ?? 0} in this run)`;
  };

  const showEngine = (engine) => {
    byId('engine-phase').textContent = `relay: ${asText(engine.phase)}`;
    byId('engine-endpoints').replaceChildren(...(engine.endpoints ?? []).map((endpoint) => {
      const item = element('li', `endpoint ${endpoint.state === 'listening' ? 'listening' : 'retrying'}`);
      const text = endpoint.state === 'listening'
        ? `listens on ${asText(endpoint.endpoint)}`
        : `retries ${asText(endpoint.endpoint)}: ${asText(endpoint.reason)}`;
      item.textContent = text;
      return item;
    }));
    const leftOut = Number(engine.endpointsLeftOut ?? 0);
    if (leftOut > 0) {
      byId('engine-endpoints').append(element('li', 'endpoint note', `and ${leftOut} seen before, no longer shown`));
    }
    // Where outside subscribers (korvalith tap) listen; the cameras are served in-process either way.
    const loopback = engine.loopback ?? {};
    const shown = byId('engine-loopback');
    const texts = {
      binding: 'being bound',
      bound: 'bound, for outside subscribers (korvalith tap)',
      'not bound': `not bound: ${asText(loopback.reason)}; the cameras are still served, outside subscribers `
        + 'get nothing, and the engine tries again every second',
    };
    shown.hidden = !Object.hasOwn(texts, String(loopback.state));
    shown.textContent = shown.hidden ? '' : `loopback ${asText(loopback.endpoint)} ${texts[loopback.state]}`;
    shown.className = `endpoint ${loopback.state === 'not bound' ? 'retrying' : 'listening'}`;
  };

  const showLoss = (loss) => {
    const item = element('li', 'loss');
    item.append(element('span', 'loss-source', `${asText(loss.source)} `));
    if (Number(loss.linesLeftOut) > 0) {
      // The plugin writes a bounded number of exception lines a second; this one stands for the rest.
      item.append(element('span', 'loss-lost',
        `${Number(loss.linesLeftOut)} more lost in ${asText(loss.operation)}, their lines left out of the log`));
    } else {
      item.append(
        element('span', 'loss-lost', `${asText(loss.lost)} lost in ${asText(loss.operation)}: `),
        element('span', 'loss-reason', asText(loss.reason)),
      );
    }
    const list = byId('loss-list');
    list.prepend(item);
    trimList(list, MAX_LOSSES);
  };

  // What the plugin tells the server's users: on its camera's card, or the engine's; newest first.
  const showDiagnostic = (event) => {
    const camera = event.device === undefined ? null : cameraOf(event.device);
    const card = camera ? camera.node : byId('engine');
    const level = ['info', 'warning', 'error'].includes(event.diagnostic) ? event.diagnostic : 'warning';
    const item = element('li', `diagnostic ${level}`);
    item.append(
      element('span', 'diagnostic-caption', `${asText(event.caption)}: `),
      element('span', 'diagnostic-description', asText(event.description)),
    );
    const list = card.querySelector('.diagnostics');
    list.prepend(item);
    trimList(list, MAX_DIAGNOSTICS);
    showDiagnosticsNote(card, camera);
  };

  const showEvent = (camera, packet, event) => {
    const item = element('li', 'event');
    item.append(
      element('span', 'event-time', `${localTime(packet.timestampUs)} `),
      element('span', 'event-type', nameOf(event.typeId)),
      element('span', 'event-caption', ` "${asText(event.caption)}"`),
      element('span', 'event-description', ` ${asText(event.description)}`),
    );
    if (camera.pendingCounter !== null)
      item.append(element('span', 'event-counter', ` count ${camera.pendingCounter}`));
    const list = camera.node.querySelector('.events');
    list.prepend(item);
    trimList(list, MAX_EVENTS);
  };

  const showObjects = (camera) => {
    camera.node.querySelector('.objects').replaceChildren(...camera.objects.map((item) => {
      const entry = element('li', 'object');
      entry.style.borderLeftColor = colourOf(item.typeId);
      entry.append(element('div', 'object-label', labelOf(item)));
      const attributes = (item.attributes ?? []).filter((attribute) => attribute.name !== 'caption')
        .map((attribute) => `${asText(attribute.name)}: ${asText(attribute.value)}`);
      if (attributes.length > 0) entry.append(element('div', 'attributes', attributes.join(' · ')));
      return entry;
    }));
  };

  const remember = (camera, item, now) => {
    const box = item.boundingBox ?? {};
    const id = asText(item.trackId);
    const trail = camera.trails.get(id) ?? [];
    camera.trails.delete(id); // re-inserted last: the map keeps the tracks in the order last seen
    trail.push({x: box.x + box.width / 2, y: box.y + box.height / 2, t: now});
    // Also here, as a hidden page draws nothing.
    while (now - trail[0].t > TRAIL_MS) trail.shift();
    camera.trails.set(id, trail);
    while (camera.trails.size > MAX_TRACKS) camera.trails.delete(camera.trails.keys().next().value);
  };

  const packetArrived = (packet, now) => {
    const camera = cameraOf(packet.device);
    const items = Array.isArray(packet.items) ? packet.items : [];
    if (packet.packet === 'event') {
      for (const event of items) showEvent(camera, packet, event);
      camera.pendingCounter = null;
      return false;
    }
    if (packet.packet !== 'object') return false;
    if (isCounterPacket(items)) {
      // The counter object's one attribute: the event's caption and the value.
      const attribute = (items[0].attributes ?? [])[0] ?? {};
      camera.pendingCounter = asText(attribute.value);
      const counter = camera.node.querySelector('.counter');
      counter.textContent = `${asText(attribute.name)}: ${asText(attribute.value)}`;
      counter.hidden = false;
      return false;
    }
    camera.pendingCounter = null;
    camera.objects = items;
    for (const item of items) remember(camera, item, now);
    showObjects(camera);
    return true;
  };

  function draw(camera) {
    const canvas = camera.canvas;
    const context = canvas.getContext('2d');
    const width = canvas.width;
    const height = canvas.height;
    const now = performance.now();
    context.fillStyle = BACKGROUND;
    context.fillRect(0, 0, width, height);

    for (const [id, trail] of camera.trails) {
      while (trail.length > 0 && now - trail[0].t > TRAIL_MS) trail.shift();
      if (trail.length === 0) { camera.trails.delete(id); continue; }
      for (let i = 1; i < trail.length; ++i) {
        context.globalAlpha = Math.max(0, 1 - (now - trail[i].t) / TRAIL_MS) * 0.8;
        context.strokeStyle = '#ffffff';
        context.lineWidth = 2;
        context.beginPath();
        context.moveTo(trail[i - 1].x * width, trail[i - 1].y * height);
        context.lineTo(trail[i].x * width, trail[i].y * height);
        context.stroke();
      }
    }
    context.globalAlpha = 1;

    camera.drawn = [];
    context.font = '12px system-ui, sans-serif';
    context.textBaseline = 'bottom';
    for (const item of camera.objects) {
      const box = item.boundingBox ?? {};
      const x = box.x * width;
      const y = box.y * height;
      const w = box.width * width;
      const h = box.height * height;
      const colour = colourOf(item.typeId);
      const label = labelOf(item);
      context.strokeStyle = colour;
      context.lineWidth = 2;
      context.strokeRect(x, y, w, h);
      const textWidth = context.measureText(label).width + 6;
      const textY = y >= 16 ? y : y + 16;
      context.fillStyle = colour;
      context.fillRect(x - 1, textY - 16, textWidth, 16);
      context.fillStyle = '#000000';
      context.fillText(label, x + 2, textY - 2);
      camera.drawn.push({label, trackId: asText(item.trackId), typeId: asText(item.typeId), x, y, w, h, colour});
    }
  }

  let frameRequested = false;
  const redraw = () => {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(() => {
      frameRequested = false;
      for (const camera of cameras.values()) draw(camera);
      const drawnAt = performance.timeOrigin + performance.now();
      for (const packet of drawnPackets.splice(0)) {
        latencies.push(drawnAt - packet.handlerMs);
        if (latencies.length > MAX_LATENCIES) latencies.shift();
      }
      if (latencies.length > 0) {
        const sorted = [...latencies].sort((a, b) => a - b);
        byId('latency').textContent = `handler to page: p50 ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms`;
      }
    });
  };
  setInterval(redraw, REDRAW_MS);

  const reset = (state) => {
    typeNames = state.typeNames ?? {};
    counterTypeId = state.counterTypeId ?? '';
    cameras.clear();
    byId('cameras').replaceChildren();
    byId('loss-list').replaceChildren();
    byId('engine').querySelector('.diagnostics').replaceChildren();
    showDiagnosticsNote(byId('engine'), null);
    for (const camera of state.cameras ?? []) cameraOf(camera.id);
    const now = performance.now();
    for (const entry of state.packets ?? []) packetArrived(entry.packet, now);
    for (const loss of state.losses ?? []) showLoss(loss);
    showFigures(state.figures ?? {});
    showEngine(state.engine ?? {});
    for (const event of state.diagnostics ?? []) showDiagnostic(event);
    redraw();
  };

  const listen = (source, name, handle) => source.addEventListener(name, (message) => {
    try {
      handle(message);
    } catch (error) {
      console.warn(`korvalith view: cannot show a ${name} message: ${error}`);
    }
  });

  // The run's token: from the address that the tool printed, else from this tab's session storage,
  // where the page keeps it for a reload. It never goes into a cookie, which the browser would
  // send to any other server on this host, and it leaves the address bar, its history and a
  // copied address at once.
  const TOKEN_KEY = 'korvalith-view-token';
  const takeToken = () => {
    const address = new URL(window.location.href);
    const given = address.searchParams.get('token');
    if (given !== null) {
      sessionStorage.setItem(TOKEN_KEY, given);
      address.searchParams.delete('token');
      history.replaceState(history.state, '', address.pathname + address.search + address.hash);
    }
    return sessionStorage.getItem(TOKEN_KEY) ?? '';
  };

  const connect = () => {
    const token = takeToken();
    const source = new EventSource(token === '' ? '/events' : `/events?token=${encodeURIComponent(token)}`);
    const connection = byId('connection');
    source.onopen = () => { connection.textContent = 'live'; connection.className = 'connection open'; };
    source.onerror = () => {
      // A refusal closes the stream for good; anything else is tried again by the browser.
      const refused = source.readyState === EventSource.CLOSED;
      connection.textContent = refused
        ? 'refused (no token or a wrong one, or too many pages open): open the address that korvalith view printed'
        : 'reconnecting';
      connection.className = 'connection closed';
    };
    listen(source, 'state', (message) => reset(JSON.parse(message.data)));
    listen(source, 'packet', (message) => {
      // id: SEQUENCE:HANDLER_TIME_MS
      const handlerMs = Number(message.lastEventId.split(':')[1]);
      if (packetArrived(JSON.parse(message.data), performance.now())) {
        drawnPackets.push({handlerMs});
        if (drawnPackets.length > MAX_LATENCIES) drawnPackets.shift(); // a hidden page draws no frame
        redraw();
      }
    });
    listen(source, 'loss', (message) => showLoss(JSON.parse(message.data)));
    listen(source, 'engine', (message) => showEngine(JSON.parse(message.data)));
    listen(source, 'diagnostic', (message) => showDiagnostic(JSON.parse(message.data)));
    listen(source, 'figures', (message) => showFigures(JSON.parse(message.data)));
    listen(source, 'dropped', (message) => {
      const dropped = byId('dropped');
      dropped.textContent = `this page fell behind: ${Number(message.data)} packets dropped`;
      dropped.hidden = false;
    });
  };

  // For a look from the browser's console, and for the tests: what was drawn where, and how fast.
  window.korvalithView = Object.freeze({
    drawn: (deviceId) => (cameras.get(deviceId)?.drawn ?? []).map((box) => ({...box})),
    latencies: () => [...latencies],
    colourOf,
  });

  connect();
})();
