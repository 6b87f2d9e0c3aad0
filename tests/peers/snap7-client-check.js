'use strict';
// The Snap7 client (node-snap7) as a second opinion on an S7 controller: connects to
// --ip/--port (rack 0, slot 2), reads the operating state, the block lists of OB, FC and DB, uploads
// OB1, reads the identification and state lists, the block counts and the clock, and prints one JSON line with what it got
// ({"fehler": "..."} when a call fails). Usage: node snap7-client-check.js --ip 127.0.0.1 --port N
const snap7 = require('node-snap7');

function argument(name, vorgabe) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : vorgabe;
}

const c = new snap7.S7Client();
c.SetParam(c.RemotePort, parseInt(argument('port', '102'), 10));
const ergebnis = {};
function pruefen(wert, was) {
  if (wert === false) {
    console.log(JSON.stringify({ fehler: was + ': ' + c.ErrorText(c.LastError()) }));
    process.exit(1);
  }
  return wert;
}
pruefen(c.ConnectTo(argument('ip', '127.0.0.1'), 0, 2), 'ConnectTo');
ergebnis.status = pruefen(c.PlcStatus(), 'PlcStatus');
ergebnis.ob = pruefen(c.ListBlocksOfType(c.Block_OB), 'ListBlocksOfType OB');
ergebnis.fc = c.ListBlocksOfType(c.Block_FC) || [];
ergebnis.db = c.ListBlocksOfType(c.Block_DB) || [];
ergebnis.anzahl = pruefen(c.ListBlocks(), 'ListBlocks');
ergebnis.uhr = pruefen(c.GetPlcDateTime(), 'GetPlcDateTime');
ergebnis.ob1 = pruefen(c.FullUpload(c.Block_OB, 1, 65536), 'FullUpload OB1').toString('hex');
ergebnis.szl0011 = pruefen(c.ReadSZL(0x0011, 0), 'ReadSZL 0x0011').length;
ergebnis.szl0424 = pruefen(c.ReadSZL(0x0424, 0), 'ReadSZL 0x0424').toString('hex');
c.Disconnect();
console.log(JSON.stringify(ergebnis));
