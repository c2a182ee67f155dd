// Prints points spread over the service area (120 to 152 degrees east, 22 degrees to 48 degrees
// 40 minutes north) with their JIS X 0410 primary, secondary and third mesh codes from two
// independent npm packages: japanmesh, and jismesh-js where japanmesh refuses the position
// (japanmesh answers only inside the primary meshes that hold land). Where both answer they must
// agree, or the script stops; the last column tells which packages gave the line (2 = both).
// Half the points fall anywhere in the area, half inside the land primary meshes. Positions are
// whole milliseconds of arc and stay at least one second away from every third-mesh edge, so the
// codes do not depend on rounding.
'use strict';
const { japanmesh } = require('japanmesh');
const jismesh = require('jismesh-js');
const { LEVEL_80000_CODES } = require('japanmesh/dist/constants');

// Small deterministic generator (mulberry32), so the file is reproducible.
let state = 0x4d657368;
function next() {
  state = (state + 0x6d2b79f5) | 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}

const MS_PER_DEG = 3600000;
const latMin = 22 * MS_PER_DEG;
const latMax = 48 * MS_PER_DEG + 40 * 60000;
const lonMin = 120 * MS_PER_DEG;
const lonMax = 152 * MS_PER_DEG;
const margin = 1000;  // one second

function clear(latMs, lonMs) {
  const a = latMs % 30000;
  const b = lonMs % 45000;
  return a >= margin && a <= 30000 - margin && b >= margin && b <= 45000 - margin;
}

function line(latMs, lonMs) {
  const lat = latMs / MS_PER_DEG;
  const lon = lonMs / MS_PER_DEG;
  const other = [1, 2, 3].map((level) => String(jismesh.toMeshCode(lat, lon, level)));
  let codes;
  try {
    codes = [80000, 10000, 1000].map((level) => japanmesh.toCode(lat, lon, level));
  } catch (e) {
    return `${latMs} ${lonMs} ${other.join(' ')} 1`;
  }
  if (codes.join() !== other.join()) {
    throw new Error(`packages disagree at ${latMs} ${lonMs}: ${codes} / ${other}`);
  }
  both++;
  return `${latMs} ${lonMs} ${codes.join(' ')} 2`;
}

let both = 0;
const out = [];
out.push('# JIS X 0410 mesh codes from japanmesh ' + require('japanmesh/package.json').version +
         ' and jismesh-js ' + require('jismesh-js/package.json').version);
out.push('# latitude_ms longitude_ms primary secondary third packages (2: both agree; 1: only jismesh-js)');
// Tokyo station.
out.push(line(128452320, 503161560));
// Points near the four corners of the service area.
for (const [la, lo] of [[latMin + 5000, lonMin + 5000], [latMin + 5000, lonMax - 5000],
                        [latMax - 5000, lonMin + 5000], [latMax - 5000, lonMax - 5000]]) {
  if (clear(la, lo)) out.push(line(la, lo));
}
// Land primary meshes inside the service area, as south-west corners in milliseconds.
const land = LEVEL_80000_CODES.map((c) => [Number(c.slice(0, 2)) * 2400000,
                                           (Number(c.slice(2, 4)) + 100) * MS_PER_DEG])
    .filter(([la, lo]) => la >= latMin && la + 2400000 <= latMax && lo >= lonMin &&
                          lo + MS_PER_DEG <= lonMax);
let count = 0;
while (count < 1500) {
  let latMs;
  let lonMs;
  if (count % 2 === 0) {
    latMs = latMin + Math.floor(next() * (latMax - latMin));
    lonMs = lonMin + Math.floor(next() * (lonMax - lonMin));
  } else {
    const [la, lo] = land[Math.floor(next() * land.length)];
    latMs = la + Math.floor(next() * 2400000);
    lonMs = lo + Math.floor(next() * MS_PER_DEG);
  }
  if (!clear(latMs, lonMs)) continue;
  out.push(line(latMs, lonMs));
  ++count;
}
process.stderr.write(`${out.length - 2} points, ${both} confirmed by both packages\n`);
process.stdout.write(out.join('\n') + '\n');
