// The page of map.html: draws the map's data (the JSON element #map-data) on
// a canvas that pans and zooms, with labels placed largest first where they
// meet no other, details of a vertex on hover and click, a search, switches
// and a cluster filter; at country level, a switch to the world map (the
// countries' outlines and the units at their centres). Plain script, no
// library, works from file://.
(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('map-data').textContent);
  const n = data.label.length;
  const m = data.from.length;
  const canvas = document.getElementById('map');
  const context = canvas.getContext('2d');
  const tooltip = document.getElementById('tooltip');
  const details = document.getElementById('details');

  // Vertices as typed arrays; y points down on the screen, up in the map.
  // The world view puts them at their countries' centres on the world's plot
  // (y down already); a unit that names no country is not shown there.
  const world = data.world || null;
  const X = Float64Array.from(data.x);
  const Y = Float64Array.from(data.y, (y) => -y);
  const offMap = new Uint8Array(n);
  let viewName = 'layout';
  const cluster = Uint32Array.from(data.cluster);
  // Vertices far from the rest, drawn in a band along the frame (as in map.svg).
  const atEdge = new Uint8Array(n);
  for (const i of data.edge || []) atEdge[i] = 1;
  const documents = Float64Array.from(data.documents);
  const order = Uint32Array.from(data.order);  // largest first
  const from = Uint32Array.from(data.from);
  const to = Uint32Array.from(data.to);
  const linkStrength = { fractional: Float64Array.from(data.strength), whole: Float64Array.from(data.whole) };

  let meanDocuments = 0;
  for (let i = 0; i < n; i++) meanDocuments += documents[i];
  meanDocuments = Math.max(meanDocuments / Math.max(n, 1), 1);
  const relative = new Float64Array(n);
  for (let i = 0; i < n; i++) relative[i] = Math.sqrt(documents[i] / meanDocuments);

  // Each vertex's links, as offsets into one array of link indexes.
  const linkStart = new Uint32Array(n + 1);
  for (let e = 0; e < m; e++) { linkStart[from[e] + 1]++; linkStart[to[e] + 1]++; }
  for (let i = 0; i < n; i++) linkStart[i + 1] += linkStart[i];
  const linkList = new Uint32Array(2 * m);
  {
    const fill = linkStart.slice(0, n);
    for (let e = 0; e < m; e++) { linkList[fill[from[e]]++] = e; linkList[fill[to[e]]++] = e; }
  }

  // The links, strongest first, for each kind of strength (made when needed).
  const linkOrder = {};
  function strongestLinks(kind) {
    if (!linkOrder[kind]) {
      const s = linkStrength[kind];
      const o = new Uint32Array(m);
      for (let e = 0; e < m; e++) o[e] = e;
      o.sort((a, b) => (s[b] - s[a]) || (a - b));
      linkOrder[kind] = o;
    }
    return linkOrder[kind];
  }

  // The extent of the map and a grid over it for finding the vertex under
  // the pointer; made again when the view switches between layout and world.
  let minX, maxX, minY, maxY, spanX, spanY, gridSide, cellW, cellH, gridStart, gridList;
  function usePlaces(name) {
    viewName = name;
    for (let i = 0; i < n; i++) {
      const onWorld = name === 'world';
      const x = onWorld ? world.x[i] : data.x[i], y = onWorld ? world.y[i] : -data.y[i];
      offMap[i] = x === null ? 1 : 0;
      X[i] = x === null ? 0 : x;
      Y[i] = y === null ? 0 : y;
    }
    minX = Infinity; maxX = -Infinity; minY = Infinity; maxY = -Infinity;
    if (name === 'world') {
      minX = 0; maxX = world.width; minY = 0; maxY = world.height;
    } else {
      for (let i = 0; i < n; i++) {
        minX = Math.min(minX, X[i]); maxX = Math.max(maxX, X[i]);
        minY = Math.min(minY, Y[i]); maxY = Math.max(maxY, Y[i]);
      }
      if (n === 0) { minX = minY = -1; maxX = maxY = 1; }
    }
    spanX = Math.max(maxX - minX, 1e-9); spanY = Math.max(maxY - minY, 1e-9);
    gridSide = Math.max(1, Math.min(512, Math.ceil(Math.sqrt(n / 2))));
    cellW = spanX / gridSide; cellH = spanY / gridSide;
    gridStart = new Uint32Array(gridSide * gridSide + 1);
    gridList = new Uint32Array(n);
    const cellOf = (i) => {
      const cx = Math.max(0, Math.min(gridSide - 1, Math.floor((X[i] - minX) / cellW)));
      const cy = Math.max(0, Math.min(gridSide - 1, Math.floor((Y[i] - minY) / cellH)));
      return cy * gridSide + cx;
    };
    const cells = new Uint32Array(n);
    for (let i = 0; i < n; i++) { cells[i] = cellOf(i); gridStart[cells[i] + 1]++; }
    for (let c = 0; c < gridSide * gridSide; c++) gridStart[c + 1] += gridStart[c];
    const fill = gridStart.slice(0, gridSide * gridSide);
    for (let i = 0; i < n; i++) gridList[fill[cells[i]]++] = i;
  }
  usePlaces('layout');
  // The world's outlines as paths in the world plot's units, made once.
  const outlines = world ? world.outlines.map(([fill, d]) => ({ fill, path: new Path2D(d) })) : [];
  const sphere = world ? new Path2D(world.sphere) : null;

  // A link on the world as worldmap.svg draws it: the great-circle arc
  // between the two centres on Equal Earth, cut at the antimeridian; pieces
  // of points in the world plot's units, made once per link.
  const arcs = new Map();
  function equalEarth(lon, lat) {
    const p = world.projection;
    const theta = Math.asin(Math.sqrt(3) / 2 * Math.sin(lat * Math.PI / 180));
    const t2 = theta * theta, t6 = t2 * t2 * t2;
    const x = 2 * Math.sqrt(3) * (lon * Math.PI / 180) * Math.cos(theta) /
      (3 * (9 * 0.003796 * t6 * t2 + 7 * 0.000893 * t6 + 3 * -0.081106 * t2 + 1.340264));
    const y = theta * (0.003796 * t6 * t2 + 0.000893 * t6 + -0.081106 * t2 + 1.340264);
    return [p.centreX + x * p.scale, p.top + (p.topY - y) * p.scale];
  }
  function arcOf(e) {
    if (arcs.has(e)) return arcs.get(e);
    const unit = (i) => {
      const lat = world.lat[i] * Math.PI / 180, lon = world.lon[i] * Math.PI / 180;
      return [Math.cos(lat) * Math.cos(lon), Math.cos(lat) * Math.sin(lon), Math.sin(lat)];
    };
    const a = unit(from[e]), b = unit(to[e]);
    const omega = Math.acos(Math.max(-1, Math.min(1, a[0] * b[0] + a[1] * b[1] + a[2] * b[2])));
    const steps = Math.max(2, Math.ceil(omega / 0.05));
    const points = [];
    for (let k = 0; k <= steps; k++) {
      const t = k / steps;
      const wa = omega > 1e-9 ? Math.sin((1 - t) * omega) / Math.sin(omega) : 1 - t;
      const wb = omega > 1e-9 ? Math.sin(t * omega) / Math.sin(omega) : t;
      const v = [0, 1, 2].map((c) => wa * a[c] + wb * b[c]);
      points.push([Math.atan2(v[1], v[0]) * 180 / Math.PI, Math.atan2(v[2], Math.hypot(v[0], v[1])) * 180 / Math.PI]);
    }
    const pieces = [[]];
    for (let k = 0; k < points.length; k++) {
      if (k > 0 && Math.abs(points[k][0] - points[k - 1][0]) > 180) {
        const [lon0, lat0] = points[k - 1], [lon1, lat1] = points[k];
        const edge = lon0 > 0 ? 180 : -180;
        const lat = lat0 + (edge - lon0) / (lon1 + 2 * edge - lon0) * (lat1 - lat0);
        pieces[pieces.length - 1].push(...equalEarth(edge, lat));
        pieces.push(equalEarth(-edge, lat));
      }
      pieces[pieces.length - 1].push(...equalEarth(points[k][0], points[k][1]));
    }
    arcs.set(e, pieces);
    return pieces;
  }

  // What is shown.
  const state = {
    colour: data.colourByYear ? 'year' : 'cluster',
    strength: 'fractional',
    links: Math.min(data.linksDrawn, m),
    cluster: 0,  // 0: every cluster
    focus: -1,   // the vertex searched for or clicked
    hover: -1,
  };

  // The view: screen = world * scale + offset, in CSS pixels.
  const view = { scale: 1, x: 0, y: 0, fitScale: 1, width: 1, height: 1 };
  function fit() {
    const margin = 30;
    view.fitScale = Math.min((view.width - 2 * margin) / spanX, (view.height - 2 * margin) / spanY);
    if (!isFinite(view.fitScale) || view.fitScale <= 0) view.fitScale = 1;
    view.scale = view.fitScale;
    view.x = view.width / 2 - (minX + maxX) / 2 * view.scale;
    view.y = view.height / 2 - (minY + maxY) / 2 * view.scale;
  }
  // The view of the whole map, or of one cluster's extent.
  function fitTo(c) {
    fit();
    if (c === 0) return;
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let i = 0; i < n; i++) {
      if (cluster[i] !== c || offMap[i]) continue;
      x0 = Math.min(x0, X[i]); x1 = Math.max(x1, X[i]); y0 = Math.min(y0, Y[i]); y1 = Math.max(y1, Y[i]);
    }
    if (!(x1 >= x0)) return;
    const margin = 60;
    const s = Math.min((view.width - 2 * margin) / Math.max(x1 - x0, 1e-9), (view.height - 2 * margin) / Math.max(y1 - y0, 1e-9));
    view.scale = Math.min(Math.max(s, view.fitScale), view.fitScale * 50);
    view.x = view.width / 2 - (x0 + x1) / 2 * view.scale;
    view.y = view.height / 2 - (y0 + y1) / 2 * view.scale;
  }
  const zoom = () => view.scale / view.fitScale;
  // Radius in pixels: the figure's rule at the whole-map view, growing more
  // slowly than the distances as one zooms in, so that room opens up.
  const baseRadius = () => Math.min(8, Math.max(1.5, 0.42 * Math.sqrt(view.width * view.height / Math.max(n, 1))));
  // On the world, worldmap.svg's rule: area by documents, the largest 14
  // units of the world's plot across at the whole view.
  let mostDocuments = 1;
  for (let i = 0; i < n; i++) mostDocuments = Math.max(mostDocuments, documents[i]);
  const worldRadius = (i) => Math.max(1.5, 14 * Math.sqrt(documents[i] / mostDocuments)) * view.fitScale * Math.sqrt(zoom());
  function radius(i, base) {
    if (viewName === 'world') return worldRadius(i);
    return Math.min(4 * base, Math.max(Math.max(1.2, 0.45 * base), base * relative[i]));
  }
  const fontSize = (i) => Math.min(16, Math.max(9, 8 + 2.5 * relative[i]));

  // Colours.
  const palette = data.palette;
  const clusterColour = (c) => (c >= 1 && c <= palette.length ? palette[c - 1] : data.otherColour);
  function yearColour(i) {
    const year = data.year[i];
    if (year === null) return data.noScoreColour;
    const low = data.yearLow, high = data.yearHigh;
    const t = high > low ? Math.min(1, Math.max(0, (year - low) / (high - low))) : 0.5;
    return data.viridis[Math.round(t * (data.viridis.length - 1))];
  }
  const vertexColour = (i) => (state.colour === 'year' ? yearColour(i) : clusterColour(cluster[i]));
  const shown = (i) => !offMap[i] && (state.cluster === 0 || cluster[i] === state.cluster);

  // The vertices grouped by colour, largest first within a group.
  let groups = null;
  function colourGroups() {
    if (groups) return groups;
    const byColour = new Map();
    for (let k = 0; k < n; k++) {
      const i = order[k];
      const colour = vertexColour(i);
      if (!byColour.has(colour)) byColour.set(colour, []);
      byColour.get(colour).push(i);
    }
    groups = Array.from(byColour, ([colour, list]) => ({ colour, list: Uint32Array.from(list) }));
    return groups;
  }

  // Label widths at 10 px, measured once each.
  const labelWidth10 = new Float32Array(n).fill(-1);
  function labelWidth(i, size) {
    if (labelWidth10[i] < 0) {
      context.font = '10px sans-serif';
      labelWidth10[i] = context.measureText(shortLabel(i)).width;
    }
    return labelWidth10[i] * size / 10;
  }
  const shortLabels = new Array(n);
  function shortLabel(i) {
    if (shortLabels[i] === undefined) {
      const chars = Array.from(data.label[i]);
      shortLabels[i] = chars.length > 30 ? chars.slice(0, 29).join('').trimEnd() + '\u2026' : data.label[i];
    }
    return shortLabels[i];
  }

  let pending = false;
  function redraw() {
    if (!pending) { pending = true; requestAnimationFrame(draw); }
  }

  let firstDraw = true;
  function draw() {
    pending = false;
    const ratio = window.devicePixelRatio || 1;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, view.width, view.height);
    const s = view.scale, ox = view.x, oy = view.y;
    const base = baseRadius() * Math.sqrt(zoom());
    const W = view.width, H = view.height;

    // The world view's countries under everything, in the plot's units.
    if (viewName === 'world') {
      context.setTransform(ratio * s, 0, 0, ratio * s, ratio * ox, ratio * oy);
      context.strokeStyle = '#ffffff';
      context.lineWidth = 0.5 / s;
      context.lineJoin = 'round';
      context.fillStyle = world.ocean;
      context.fill(sphere);
      for (const outline of outlines) {
        context.fillStyle = outline.fill;
        context.fill(outline.path);
        context.stroke(outline.path);
      }
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
    }

    // Links: the strongest `state.links`, width and opacity by strength,
    // in batches of one colour and one width.
    const linkOrderNow = strongestLinks(state.strength);
    const strength = linkStrength[state.strength];
    const count = Math.min(state.links, m);
    const strongest = count > 0 ? strength[linkOrderNow[0]] : 1;
    const batches = new Map();
    for (let k = 0; k < count; k++) {
      const e = linkOrderNow[k];
      const a = from[e], b = to[e];
      if (!shown(a) || !shown(b)) continue;
      const x1 = X[a] * s + ox, y1 = Y[a] * s + oy, x2 = X[b] * s + ox, y2 = Y[b] * s + oy;
      if ((x1 < 0 && x2 < 0) || (x1 > W && x2 > W) || (y1 < 0 && y2 < 0) || (y1 > H && y2 > H)) continue;
      const t = strongest > 0 ? Math.sqrt(strength[e] / strongest) : 1;
      const level = Math.min(3, Math.floor(t * 4));
      const same = state.colour === 'cluster' && cluster[a] === cluster[b];
      const key = (same ? clusterColour(cluster[a]) : '#a0a0a0') + level;
      let batch = batches.get(key);
      if (!batch) { batch = { colour: key.slice(0, 7), level, lines: [], arcs: [] }; batches.set(key, batch); }
      if (viewName === 'world') batch.arcs.push(e); else batch.lines.push(x1, y1, x2, y2);
    }
    context.lineCap = 'round';
    for (const batch of batches.values()) {
      context.strokeStyle = batch.colour;
      context.globalAlpha = 0.2 + 0.15 * batch.level;
      context.lineWidth = 0.4 + 0.8 * batch.level;
      context.beginPath();
      const l = batch.lines;
      for (let j = 0; j < l.length; j += 4) { context.moveTo(l[j], l[j + 1]); context.lineTo(l[j + 2], l[j + 3]); }
      for (const e of batch.arcs) {
        for (const piece of arcOf(e)) {
          for (let j = 0; j < piece.length; j += 2) {
            const x = piece[j] * s + ox, y = piece[j + 1] * s + oy;
            if (j === 0) context.moveTo(x, y); else context.lineTo(x, y);
          }
        }
      }
      context.stroke();
    }
    context.globalAlpha = 1;

    // Circles, one path per colour; the tiniest as squares.
    for (const group of colourGroups()) {
      context.fillStyle = group.colour;
      context.beginPath();
      const list = group.list;
      for (let k = 0; k < list.length; k++) {
        const i = list[k];
        if (!shown(i)) continue;
        const x = X[i] * s + ox, y = Y[i] * s + oy, r = radius(i, base);
        if (x < -r || y < -r || x > W + r || y > H + r) continue;
        if (r < 1.5) { context.rect(x - r, y - r, 2 * r, 2 * r); continue; }
        context.moveTo(x + r, y);
        context.arc(x, y, r, 0, 2 * Math.PI);
      }
      context.fill();
    }
    if (data.edge && data.edge.length > 0 && viewName !== 'world') {
      context.strokeStyle = '#1a1a1a';
      context.lineWidth = 1.2;
      context.setLineDash([2, 1.5]);
      context.beginPath();
      for (const i of data.edge) {
        if (!shown(i)) continue;
        const x = X[i] * s + ox, y = Y[i] * s + oy, r = radius(i, base) + 2.5;
        context.moveTo(x + r, y);
        context.arc(x, y, r, 0, 2 * Math.PI);
      }
      context.stroke();
      context.setLineDash([]);
    }
    for (const i of [state.focus, state.hover]) {
      if (i < 0 || !shown(i)) continue;
      context.strokeStyle = '#000';
      context.lineWidth = 2;
      context.beginPath();
      context.arc(X[i] * s + ox, Y[i] * s + oy, radius(i, base) + 3, 0, 2 * Math.PI);
      context.stroke();
    }

    // Labels: largest first, each only where it meets no label placed
    // before, in a grid of placed boxes.
    const cell = 40;
    const columns = Math.ceil(W / cell) + 1;
    const placed = new Map();
    const boxes = [];
    let tried = 0;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.lineJoin = 'round';
    const labels = [];
    for (let k = state.focus >= 0 ? -1 : 0; k < n; k++) {
      if (labels.length >= 800 || tried >= 6000) break;
      const i = k < 0 ? state.focus : order[k];
      if (!shown(i) || (k >= 0 && i === state.focus)) continue;
      const size = fontSize(i);
      // On the world, below the circle, so that the country's shade shows.
      const below = viewName === 'world' ? radius(i, base) + 0.7 * size : 0;
      const x = X[i] * s + ox, y = Y[i] * s + oy + below;
      if (x < 0 || y < 0 || x > W || y > H) continue;
      tried++;
      const w = labelWidth(i, size);
      const box = [Math.max(2, Math.min(W - 2 - w, x - w / 2)), y - 0.6 * size, 0, y + 0.6 * size];
      box[2] = box[0] + w;
      let collides = false;
      const c0 = Math.floor(box[0] / cell), c1 = Math.floor(box[2] / cell);
      const r0 = Math.floor(box[1] / cell), r1 = Math.floor(box[3] / cell);
      for (let r = r0; r <= r1 && !collides; r++) {
        for (let c = c0; c <= c1 && !collides; c++) {
          const list = placed.get(r * columns + c);
          if (!list) continue;
          for (const b of list) {
            const o = boxes[b];
            if (box[0] < o[2] && o[0] < box[2] && box[1] < o[3] && o[1] < box[3]) { collides = true; break; }
          }
        }
      }
      if (collides) continue;
      const index = boxes.length;
      boxes.push(box);
      for (let r = r0; r <= r1; r++) {
        for (let c = c0; c <= c1; c++) {
          const key = r * columns + c;
          if (!placed.has(key)) placed.set(key, []);
          placed.get(key).push(index);
        }
      }
      labels.push([i, (box[0] + box[2]) / 2, y, size]);
    }
    context.strokeStyle = 'rgba(255,255,255,0.85)';
    context.lineWidth = 3;
    context.fillStyle = '#1a1a1a';
    for (const [i, x, y, size] of labels) {
      context.font = size.toFixed(1) + 'px sans-serif';
      context.strokeText(shortLabel(i), x, y);
      context.fillText(shortLabel(i), x, y);
    }
    if (firstDraw) {
      firstDraw = false;
      window.mapFirstDrawMs = performance.now();
    }
  }

  // The vertex under a point of the canvas, or -1.
  function vertexAt(px, py) {
    const s = view.scale;
    const base = baseRadius() * Math.sqrt(zoom());
    const wx = (px - view.x) / s, wy = (py - view.y) / s;
    const reach = (Math.max(4 * base, viewName === 'world' ? 14 * view.fitScale * Math.sqrt(zoom()) : 0) + 3) / s;
    const cx0 = Math.max(0, Math.floor((wx - reach - minX) / cellW)), cx1 = Math.min(gridSide - 1, Math.floor((wx + reach - minX) / cellW));
    const cy0 = Math.max(0, Math.floor((wy - reach - minY) / cellH)), cy1 = Math.min(gridSide - 1, Math.floor((wy + reach - minY) / cellH));
    let best = -1, bestDistance = Infinity;
    for (let cy = cy0; cy <= cy1; cy++) {
      for (let cx = cx0; cx <= cx1; cx++) {
        const c = cy * gridSide + cx;
        for (let k = gridStart[c]; k < gridStart[c + 1]; k++) {
          const i = gridList[k];
          if (!shown(i)) continue;
          const dx = (X[i] - wx) * s, dy = (Y[i] - wy) * s;
          const d = Math.sqrt(dx * dx + dy * dy);
          if (d <= radius(i, base) + 2 && d < bestDistance) { best = i; bestDistance = d; }
        }
      }
    }
    return best;
  }

  // Details of a vertex as elements (text set as text, never as markup).
  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (className) e.className = className;
    return e;
  }
  const number = (v, digits) => v.toLocaleString('en-US', { maximumFractionDigits: digits });
  function describe(i, box) {
    box.replaceChildren();
    box.appendChild(element('h3', data.label[i]));
    const facts = element('table', undefined, 'facts');
    const row = (name, value) => {
      const tr = document.createElement('tr');
      tr.appendChild(element('td', name));
      tr.appendChild(element('td', value));
      facts.appendChild(tr);
    };
    const c = cluster[i];
    const info = data.clusters.find((k) => k.number === c);
    row('Cluster', c + (info && info.label ? ': ' + info.label : ''));
    row('Documents', number(documents[i], 0));
    row('Links', number(data.degree[i], 0));
    row('Total link strength', number(data.totalStrength[i], 3) + ' (whole: ' + number(data.totalWhole[i], 0) + ')');
    row('Avg. pub. year', data.year[i] === null ? '\u2013' : data.year[i].toFixed(1));
    if (data.citations) row('Avg. citations', data.citations[i] === null ? '\u2013' : number(data.citations[i], 1));
    if (atEdge[i]) row('Place', 'far from the rest: drawn in a band along the edge, in its direction');
    box.appendChild(facts);
    const strength = linkStrength[state.strength];
    const partners = [];
    for (let k = linkStart[i]; k < linkStart[i + 1]; k++) partners.push(linkList[k]);
    partners.sort((a, b) => (strength[b] - strength[a]) || (a - b));
    if (partners.length > 0) {
      box.appendChild(element('div', 'Strongest partners (' + state.strength + '):'));
      const list = element('ol', undefined, 'partners');
      for (const e of partners.slice(0, 5)) {
        const other = from[e] === i ? to[e] : from[e];
        list.appendChild(element('li', data.label[other] + ' \u2013 ' + number(strength[e], 3)));
      }
      box.appendChild(list);
    }
  }

  function focusOn(i) {
    if (offMap[i]) setView('layout');
    state.focus = i;
    if (state.cluster !== 0 && cluster[i] !== state.cluster) selectCluster(0);
    const z = Math.max(zoom(), 4);
    view.scale = view.fitScale * z;
    view.x = view.width / 2 - X[i] * view.scale;
    view.y = view.height / 2 - Y[i] * view.scale;
    details.hidden = false;
    describe(i, details);
    redraw();
  }

  // Pointer: drag to pan, wheel to zoom at the pointer, hover and click.
  let drag = null;
  canvas.addEventListener('pointerdown', (event) => {
    drag = { x: event.clientX, y: event.clientY, vx: view.x, vy: view.y, moved: false };
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', (event) => {
    const rect = canvas.getBoundingClientRect();
    const px = event.clientX - rect.left, py = event.clientY - rect.top;
    if (drag) {
      const dx = event.clientX - drag.x, dy = event.clientY - drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) { drag.moved = true; canvas.classList.add('dragging'); }
      if (drag.moved) { view.x = drag.vx + dx; view.y = drag.vy + dy; tooltip.hidden = true; redraw(); return; }
    }
    const i = vertexAt(px, py);
    if (i !== state.hover) { state.hover = i; redraw(); }
    if (i < 0) { tooltip.hidden = true; return; }
    describe(i, tooltip);
    tooltip.hidden = false;
    const left = Math.min(px + 14, view.width - tooltip.offsetWidth - 4);
    const top = Math.min(py + 14, view.height - tooltip.offsetHeight - 4);
    tooltip.style.left = Math.max(0, left) + 'px';
    tooltip.style.top = Math.max(0, top) + 'px';
  });
  canvas.addEventListener('pointerup', (event) => {
    const wasDrag = drag && drag.moved;
    drag = null;
    canvas.classList.remove('dragging');
    if (wasDrag) return;
    const rect = canvas.getBoundingClientRect();
    const i = vertexAt(event.clientX - rect.left, event.clientY - rect.top);
    if (i >= 0) { state.focus = i; details.hidden = false; describe(i, details); redraw(); }
  });
  canvas.addEventListener('pointerleave', () => { tooltip.hidden = true; if (state.hover >= 0) { state.hover = -1; redraw(); } });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const rect = canvas.getBoundingClientRect();
    const px = event.clientX - rect.left, py = event.clientY - rect.top;
    const factor = Math.pow(1.0015, -event.deltaY);
    const next = Math.min(view.fitScale * 2000, Math.max(view.fitScale * 0.5, view.scale * factor));
    view.x = px - (px - view.x) * next / view.scale;
    view.y = py - (py - view.y) * next / view.scale;
    view.scale = next;
    tooltip.hidden = true;
    redraw();
  }, { passive: false });

  // Search by part of the name, largest first.
  const search = document.getElementById('search');
  const results = document.getElementById('results');
  let lowered = null;
  let matches = [];
  function findMatches(text) {
    if (!lowered) lowered = data.label.map((label) => label.toLowerCase());
    const needle = text.trim().toLowerCase();
    const found = [];
    if (needle === '') return found;
    for (let k = 0; k < n && found.length < 20; k++) {
      if (lowered[order[k]].includes(needle)) found.push(order[k]);
    }
    return found;
  }
  search.addEventListener('input', () => {
    matches = findMatches(search.value);
    results.replaceChildren();
    for (const i of matches) {
      const li = element('li', data.label[i] + ' (' + number(documents[i], 0) + ')');
      li.addEventListener('mousedown', (event) => { event.preventDefault(); results.hidden = true; focusOn(i); });
      results.appendChild(li);
    }
    results.hidden = matches.length === 0;
  });
  search.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      matches = findMatches(search.value);
      if (matches.length > 0) { results.hidden = true; focusOn(matches[0]); }
    } else if (event.key === 'Escape') {
      results.hidden = true;
    }
  });
  search.addEventListener('blur', () => { results.hidden = true; });

  // Switches.
  const colourSwitch = document.getElementById('colour');
  const strengthSwitch = document.getElementById('strength');
  const linksInput = document.getElementById('links');
  const linksRange = document.getElementById('links-range');
  const yearbar = document.getElementById('yearbar');
  colourSwitch.value = state.colour;
  linksInput.max = linksRange.max = String(m);
  linksInput.value = linksRange.value = String(state.links);
  linksRange.step = String(Math.max(1, Math.round(m / 200)));
  function showColourMode() {
    groups = null;
    yearbar.hidden = state.colour !== 'year';
    for (const swatch of document.querySelectorAll('#clusters .swatch')) swatch.style.visibility = state.colour === 'year' ? 'hidden' : 'visible';
    redraw();
  }
  colourSwitch.addEventListener('change', () => { state.colour = colourSwitch.value; showColourMode(); });
  strengthSwitch.addEventListener('change', () => {
    state.strength = strengthSwitch.value;
    if (state.focus >= 0) describe(state.focus, details);
    redraw();
  });
  function setLinks(value) {
    const v = Math.max(0, Math.min(m, Math.round(Number(value) || 0)));
    state.links = v;
    linksInput.value = linksRange.value = String(v);
    redraw();
  }
  linksInput.addEventListener('change', () => setLinks(linksInput.value));
  linksRange.addEventListener('input', () => setLinks(linksRange.value));
  document.querySelector('#yearbar .bar').style.background = 'linear-gradient(to right, ' + data.viridis.join(', ') + ')';
  document.getElementById('year-low').textContent = data.yearLow === null ? '' : data.yearLow.toFixed(1);
  document.getElementById('year-high').textContent = data.yearHigh === null ? '' : data.yearHigh.toFixed(1);

  // The switch between the layout and the world map, at country level.
  const viewSwitch = document.getElementById('view');
  function setView(name) {
    if (!world || name === viewName) return;
    usePlaces(name);
    viewSwitch.value = name;
    setLinks(Math.min(name === 'world' ? world.linksDrawn : data.linksDrawn, m));
    document.getElementById('worldbar').hidden = name !== 'world';
    tooltip.hidden = true;
    state.hover = -1;
    fitTo(state.cluster);
    redraw();
  }
  if (world) {
    document.getElementById('view-switch').hidden = false;
    viewSwitch.addEventListener('change', () => setView(viewSwitch.value));
    const classes = document.getElementById('world-classes');
    for (const [colour, label] of world.classes) {
      const item = element('span');
      const swatch = element('span', undefined, 'swatch');
      swatch.style.background = colour;
      item.appendChild(swatch);
      item.appendChild(document.createTextNode(label));
      classes.appendChild(item);
    }
  }

  // The cluster list: clicking one shows only it; clicking it again, all.
  const clusterList = document.getElementById('clusters');
  function selectCluster(c) {
    state.cluster = c;
    fitTo(c);
    for (const li of clusterList.children) li.classList.toggle('selected', Number(li.dataset.cluster) === c && c !== 0);
    tooltip.hidden = true;
    redraw();
  }
  for (const info of data.clusters) {
    const li = element('li');
    li.dataset.cluster = String(info.number);
    const swatch = element('span', undefined, 'swatch');
    swatch.style.background = clusterColour(info.number);
    li.appendChild(swatch);
    li.appendChild(element('span', info.number + ' ' + info.label + ' (' + number(info.vertices, 0) + ')', 'name'));
    li.title = info.label;
    li.addEventListener('click', () => selectCluster(state.cluster === info.number ? 0 : info.number));
    clusterList.appendChild(li);
  }
  const caption = document.getElementById('caption');
  for (const line of data.caption) caption.appendChild(element('p', line));
  if (world && world.note) caption.appendChild(element('p', world.note, 'world-note'));

  function resize() {
    const ratio = window.devicePixelRatio || 1;
    const rect = canvas.getBoundingClientRect();
    const first = view.width === 1;
    const cx = (view.width / 2 - view.x) / view.scale, cy = (view.height / 2 - view.y) / view.scale;
    const z = zoom();
    view.width = Math.max(1, rect.width);
    view.height = Math.max(1, rect.height);
    canvas.width = Math.round(view.width * ratio);
    canvas.height = Math.round(view.height * ratio);
    fit();
    if (!first) {
      view.scale = view.fitScale * z;
      view.x = view.width / 2 - cx * view.scale;
      view.y = view.height / 2 - cy * view.scale;
    }
    draw();
  }
  window.addEventListener('resize', resize);
  showColourMode();

  // For tests and scripts: where a vertex is on the canvas, and finding one.
  window.wosnetMap = {
    count: n,
    screenOf: (i) => [X[i] * view.scale + view.x, Y[i] * view.scale + view.y],
    find: (text) => findMatches(text),
    clusterOf: (i) => cluster[i],
    colourOf: (c) => clusterColour(c),
    // Draws at once; the milliseconds it took.
    drawNow: () => { const start = performance.now(); draw(); return performance.now() - start; },
    zoomBy: (factor) => { view.scale *= factor; redraw(); },
    // 'layout' or 'world'; whether a vertex is drawn in the view.
    view: () => viewName,
    setView: (name) => setView(name),
    onMap: (i) => !offMap[i],
  };
  resize();
})();
