'use strict';
// A Snap7 S7 server (the open-source server that node-snap7 builds) for the S7 client's tests and
// benchmark. Usage: node snap7-server.js --ip 127.0.0.2 --port 10102
// Registers inputs, outputs, flags, timers, counters and the data blocks 1 and 10, each filled with
// a known pattern (byte i of an area holds (i * 7 + seed) & 0xFF), and prints "READY <port>" once
// it listens. Lines on standard input:
//   dump <area> <index> <start> <length>   prints "DATA <hex>" (areas: PE PA MK TM CT DB)
//   quit                                   stops the server
// The server also stops when standard input closes, so it never outlives its test.
const snap7 = require('node-snap7');
const readline = require('readline');

function argument(name, vorgabe) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : vorgabe;
}

const ip = argument('ip', '127.0.0.1');
const port = parseInt(argument('port', '102'), 10);

const server = new snap7.S7Server();
const bereiche = {
  PE: { code: server.srvAreaPE, groesse: 256, saat: 1 },
  PA: { code: server.srvAreaPA, groesse: 256, saat: 2 },
  MK: { code: server.srvAreaMK, groesse: 1024, saat: 3 },
  TM: { code: server.srvAreaTM, groesse: 512, saat: 4 },
  CT: { code: server.srvAreaCT, groesse: 512, saat: 5 },
};
const bausteine = { 1: { groesse: 1024, saat: 6 }, 10: { groesse: 256, saat: 7 } };

function muster(groesse, saat) {
  const b = Buffer.alloc(groesse);
  for (let i = 0; i < groesse; i++) b[i] = (i * 7 + saat) & 0xff;
  return b;
}

for (const name of Object.keys(bereiche)) {
  const b = bereiche[name];
  server.RegisterArea(b.code, muster(b.groesse, b.saat));
}
for (const nr of Object.keys(bausteine)) {
  const b = bausteine[nr];
  server.RegisterArea(server.srvAreaDB, parseInt(nr, 10), muster(b.groesse, b.saat));
}
server.SetCpuStatus(server.S7CpuStatusRun);
if (port !== 102) server.SetParam(server.LocalPort, port);

if (!server.StartTo(ip)) {
  console.log('ERROR cannot listen on ' + ip + ':' + port);
  process.exit(1);
}
console.log('READY ' + port);

function beenden() {
  try {
    server.Stop();
  } catch (e) {
    // already stopped
  }
  process.exit(0);
}

const zeilen = readline.createInterface({ input: process.stdin });
zeilen.on('line', (zeile) => {
  const t = zeile.trim().split(/\s+/);
  if (t[0] === 'quit') beenden();
  if (t[0] === 'dump' && t.length === 5) {
    const inhalt =
      t[1] === 'DB' ? server.GetArea(server.srvAreaDB, parseInt(t[2], 10)) : server.GetArea((bereiche[t[1]] || {}).code);
    const start = parseInt(t[3], 10);
    console.log('DATA ' + inhalt.subarray(start, start + parseInt(t[4], 10)).toString('hex'));
  }
});
zeilen.on('close', beenden);
