// The official MCP client SDK, installed by scripts/setup; a script that imports this exits 77 (skipped)
// without it.
let Client, StdioClientTransport;
try {
  ({ Client } = await import("@modelcontextprotocol/sdk/client/index.js"));
  ({ StdioClientTransport } = await import("@modelcontextprotocol/sdk/client/stdio.js"));
} catch {
  console.error("@modelcontextprotocol/sdk is not installed (run scripts/setup)");
  process.exit(77);
}

export { Client, StdioClientTransport };
