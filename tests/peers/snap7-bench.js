'use strict';
// Snap7's own client (node-snap7's S7Client) reading the benchmark's 20 variables from a server:
// prints "median_us <value> pdu <negotiated PDU>".
// Usage: node snap7-bench.js --ip 127.0.0.2 --port 10102 [--pdu 960] [--runden 2000]
const snap7 = require('node-snap7');

function argument(name, vorgabe) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : vorgabe;
}

const client = new snap7.S7Client();
client.SetParam(client.RemotePort, parseInt(argument('port', '102'), 10));
client.SetParam(client.PDURequest, parseInt(argument('pdu', '960'), 10));
if (!client.ConnectTo(argument('ip', '127.0.0.1'), 0, 2)) {
  console.log('ERROR connect ' + client.ErrorText(client.LastError()));
  process.exit(1);
}

// The same 20 variables as bench/S7Client_bench.cpp: 8 flag words, 4 DB1 double words, 4 input
// bytes, 4 output bytes.
const vars = [];
for (let i = 0; i < 8; i++) vars.push({ Area: client.S7AreaMK, WordLen: client.S7WLWord, DBNumber: 0, Start: 10 + 4 * i, Amount: 1 });
for (let i = 0; i < 4; i++) vars.push({ Area: client.S7AreaDB, WordLen: client.S7WLDWord, DBNumber: 1, Start: 20 + 8 * i, Amount: 1 });
for (let i = 0; i < 4; i++) vars.push({ Area: client.S7AreaPE, WordLen: client.S7WLByte, DBNumber: 0, Start: 2 + i, Amount: 1 });
for (let i = 0; i < 4; i++) vars.push({ Area: client.S7AreaPA, WordLen: client.S7WLByte, DBNumber: 0, Start: 6 + i, Amount: 1 });

// Snap7's client refuses a request larger than the PDU (20 items need 252 bytes, more than 240),
// so at a small PDU the variables go in as many calls as needed, 12 request bytes an item.
const proAufruf = Math.min(20, Math.floor((client.PDULength() - 12) / 12));
const teile = [];
for (let i = 0; i < vars.length; i += proAufruf) teile.push(vars.slice(i, i + proAufruf));

const runden = parseInt(argument('runden', '2000'), 10);
const zeiten = [];
for (let r = 0; r < runden + 100; r++) {
  const t0 = process.hrtime.bigint();
  let gut = true;
  for (const teil of teile) {
    const ergebnis = client.ReadMultiVars(teil);
    gut = gut && ergebnis && ergebnis.every((x) => x.Result === 0);
  }
  const t1 = process.hrtime.bigint();
  if (!gut) {
    console.log('ERROR read ' + client.ErrorText(client.LastError()));
    process.exit(1);
  }
  if (r >= 100) zeiten.push(Number(t1 - t0) / 1000); // the first 100 warm up
}
zeiten.sort((a, b) => a - b);
console.log('median_us ' + zeiten[Math.floor(zeiten.length / 2)].toFixed(2) + ' pdu ' + client.PDULength());
client.Disconnect();
