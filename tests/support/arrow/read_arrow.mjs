// Prints an Arrow file as JSON, read by an implementation that shares nothing with ours:
// {"fields": [[name, type, nullable], ...], "metadata": {...}, "batches": [rows, ...], "columns": {name: [values]}}.
import { readFileSync } from 'node:fs';
import { tableFromIPC } from 'apache-arrow';

const table = tableFromIPC(readFileSync(process.argv[2]));
const fields = table.schema.fields.map((field) => [field.name, String(field.type), field.nullable]);
const columns = Object.fromEntries(table.schema.fields.map((field) => [field.name, []]));
const batches = table.batches.map((batch) => batch.numRows);
// One value at a time: spreading a batch of a hundred thousand rows into one call overflows the stack.
for (const batch of table.batches) {
  for (const field of table.schema.fields) {
    for (const value of batch.getChild(field.name).toArray()) columns[field.name].push(value);
  }
}
const metadata = Object.fromEntries(table.schema.metadata);
console.log(JSON.stringify({ fields, metadata, batches, columns }));
