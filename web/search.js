// The tables' search, by number or by words. It runs after the tables,
// as tarven's own script runs before them, so that a link's report shows
// first.
// Plain digits may be the BIOS's hex or the command line's decimal, so a
// search for them finds both.
function rowMatcher(query) {
  const value = readNumber(query);
  if (query === "") {
    return () => true;
  }
  if (value !== null) {
    const alsoHex = /^[0-9]+$/.test(query) ? parseInt(query, 16) : value;
    return (number) => number === value || number === alsoHex;
  }
  const words = query.toLowerCase().split(/\s+/);
  return (number, text) => words.every((word) => text.toLowerCase().includes(word));
}

function searchTables() {
  const matches = rowMatcher(element("search").value.trim());
  let shown = 0;
  for (const row of document.querySelectorAll("#sense-keys tbody tr, #error-codes tbody tr")) {
    const number = Number(row.cells[0].textContent.split("= ")[1]);
    row.hidden = !matches(number, row.cells[row.cells.length - 1].textContent);
    shown += row.hidden ? 0 : 1;
  }
  element("search-count").textContent = shown === 0 ? "No row matches." : `${shown} rows shown.`;
}

// Without this script the box stays off, as it would do nothing.
element("search").disabled = false;
element("search").addEventListener("input", searchTables);
element("search-form").addEventListener("submit", (event) => event.preventDefault());
