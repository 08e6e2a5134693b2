// Runs the agents' load against an IDE that is already running (the desktop window's MCP server).
//
// Usage: node desktop-load.mjs MCP_URL WORKSPACE_FOLDER CLIENTS CALLS
import { checkHostileInput, prepareFolder, runAgents } from './agents.mjs';

const [url, folder, clients, calls] = process.argv.slice(2);
if (!url || !folder || !clients || !calls) {
  console.error('usage: node desktop-load.mjs MCP_URL WORKSPACE_FOLDER CLIENTS CALLS');
  process.exit(2);
}
prepareFolder(folder);
try {
  const stats = await runAgents({ url, folder, clients: Number(clients), calls: Number(calls) });
  console.log(`desktop load: ${clients} agents x ${calls} calls (${JSON.stringify(stats.counts)}) in ${stats.elapsed} ms, `
    + `${stats.files} files checked; slowest calls (ms): ${JSON.stringify(stats.slowest)}`);
  await checkHostileInput({ url, folder });
  process.exit(0);
} catch (err) {
  console.error(`desktop load failed: ${err?.stack ?? err}`);
  process.exit(1);
}
