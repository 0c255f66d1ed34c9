// The reference of the airspace import benchmark: the npm OpenAIR parser
// reading the same file. Usage: node openair_reference.mjs PACKAGE_DIR FILE
// (PACKAGE_DIR holds node_modules/@openaip/openair-parser). Prints the
// nanoseconds the parse and the GeoJSON took (node's start-up left out) and
// the number of airspaces.
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [packageDir, file] = process.argv.slice(2);
const entry = path.join(packageDir, 'node_modules/@openaip/openair-parser/dist/index.js');
const { Parser } = await import(pathToFileURL(entry).href);
// Every class token the file uses; geometries are taken as they are, as the
// import takes them.
const classes = ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'Z', 'Q', 'R', 'P', 'GP', 'CTR', 'ctr', 'TMZ', 'tmz', 'W', 'TSA',
                 'TRA', 'MIL', 'RCT', 'NR', 'RMZ', 'FIR'];
const parser = new Parser({ version: '1.0', allowedClasses: classes, validateGeometry: false, fixGeometry: false });
const start = process.hrtime.bigint();
const { success, error } = parser.parse(file);
const count = success ? parser.toGeojson().features.length : 0;
const elapsed = process.hrtime.bigint() - start;
if (!success) {
    console.error(error.errorMessage);
    process.exit(1);
}
console.log(`${elapsed} ${count}`);
