// The tables' search, by number or by words. It runs after the tables,
// as tarven's own script runs before them, so that a link's report shows
// first.
// Plain digits may be the BIOS's hex or the command line's decimal, so a
// search for them finds both; hex digits with a letter (0B, bad, face) are
// a number and words at once. Four hex digits are a BIOS code: the Sense
// Key's row and the Error Code's rows.
function rowMatcher(query) {
  if (query === "") {
    return () => true;
  }
  const words = query.toLowerCase().split(/\s+/);
  const byWords = readNumber(query, false) === null || /^[0-9a-f]*[a-f][0-9a-f]*$/i.test(query);
  const hasWords = (text) => byWords && words.every((word) => text.toLowerCase().includes(word));
  const bios = biosCode.exec(query);
  if (bios) {
    const digits = bios[1] ?? bios[2];
    const key = parseInt(digits.slice(0, 2), 16);
    const code = parseInt(digits.slice(2), 16);
    return (number, text, table) =>
      number === (table === "sense-keys" ? key : code) || hasWords(text);
  }
  const values = [readNumber(query, false), readNumber(query, true)];
  return (number, text) => values.includes(number) || hasWords(text);
}

function searchTables() {
  const matches = rowMatcher(element("search").value.trim());
  let shown = 0;
  for (const row of document.querySelectorAll("#sense-keys tbody tr, #error-codes tbody tr")) {
    const number = Number(row.cells[0].textContent.split("= ")[1]);
    const text = row.cells[row.cells.length - 1].textContent;
    row.hidden = !matches(number, text, row.closest("table").id);
    shown += row.hidden ? 0 : 1;
  }
  const count = shown === 1 ? "1 row shown." : `${shown} rows shown.`;
  element("search-count").textContent = shown === 0 ? "No row matches." : count;
}

// Without this script the box stays off, as it would do nothing.
element("search").disabled = false;
element("search").addEventListener("input", searchTables);
element("search-form").addEventListener("submit", (event) => event.preventDefault());
