'use strict';
// Reads items with the pure-JS client nodes7 and prints them as JSON on one line, so that a test
// can compare another client's reading of the same server.
// Usage: node nodes7-read.js --ip 127.0.0.2 --port 10102 [--slot 2] ITEM...   (nodes7 syntax,
// e.g. MB0.16 "DB1,BYTE100.8")
const NodeS7 = require('nodes7');

function argument(name, vorgabe) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : vorgabe;
}
const items = [];
for (let i = 2; i < process.argv.length; i++) {
  if (process.argv[i].startsWith('--')) {
    i++;
    continue;
  }
  items.push(process.argv[i]);
}

const conn = new NodeS7({ silent: true });
const timer = setTimeout(() => {
  console.log('ERROR time-out');
  process.exit(2);
}, 10000);
conn.initiateConnection(
  {
    host: argument('ip', '127.0.0.1'),
    port: parseInt(argument('port', '102'), 10),
    rack: 0,
    slot: parseInt(argument('slot', '2'), 10),
    timeout: 5000,
  },
  (fehler) => {
    if (fehler !== undefined) {
      console.log('ERROR connect ' + fehler);
      process.exit(1);
    }
    conn.addItems(items);
    conn.readAllItems((schlecht, werte) => {
      clearTimeout(timer);
      if (schlecht) {
        console.log('ERROR read');
        process.exit(1);
      }
      console.log(JSON.stringify(werte));
      conn.dropConnection(() => process.exit(0));
    });
  },
);
