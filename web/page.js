// The page around tarven: it turns what the user has (the BIOS's digits,
// numbers in hex or decimal, a link's fragment) into tarven's command line,
// runs tarven on it and shows what tarven wrote, as text, never as markup.
// The fragment is outside input: it only ever becomes tarven's arguments.
const element = (id) => document.getElementById(id);
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const programName = encoder.encode("tarven");
let compiledModule = null;

// %XX becomes byte XX, as URLs decode; everything else its UTF-8 bytes.
function percentDecode(text) {
  const input = encoder.encode(text);
  const out = [];
  for (let at = 0; at < input.length; ++at) {
    const digits = String.fromCharCode(input[at + 1] ?? 0, input[at + 2] ?? 0);
    if (input[at] === 0x25 && /^[0-9a-f]{2}$/i.test(digits)) {
      out.push(parseInt(digits, 16));
      at += 2;
    } else {
      out.push(input[at]);
    }
  }
  return new Uint8Array(out);
}

// The bytes of a command line as a fragment that decodes back to them.
function fragmentOf(line) {
  let out = "";
  for (const byte of line) {
    const c = String.fromCharCode(byte);
    const escape = "%" + byte.toString(16).toUpperCase().padStart(2, "0");
    out += /[A-Za-z0-9\/:.+_~-]/.test(c) ? c : escape;
  }
  return out;
}

// Splits a command line as DOS splits a command tail: at blanks and tabs;
// a pair of double quotes keeps blanks within one argument, and is itself
// dropped.
function splitCommandLine(line) {
  const isBlank = (byte) => byte === 0x20 || byte === 0x09;
  const args = [];
  let at = 0;
  while (at < line.length) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    const arg = [];
    let quoted = false;
    for (; at < line.length && (quoted || !isBlank(line[at])); ++at) {
      if (line[at] === 0x22) {
        quoted = !quoted;
      } else {
        arg.push(line[at]);
      }
    }
    args.push(new Uint8Array(arg));
  }
  return args;
}

function showResult(stdout, stderr, status) {
  element("stdout").textContent = stdout;
  element("stderr").textContent = stderr;
  element("status").textContent = status;
}

// WebKit refuses, and Chromium ignores, the 101st and the 201st change of
// a page's URL within 10 s, as fast typing makes them: the URL follows at
// most four times a second, and always ends at the last state.
const urlDelay = 250;
let urlWritten = -urlDelay;
let urlTimer = null;
let urlWanted = null;
let urlSeen = null;

// A link followed meanwhile has set the URL itself, and runs again.
function writeUrl() {
  urlTimer = null;
  urlWritten = performance.now();
  if (location.href === urlSeen && urlWanted !== urlSeen) {
    history.replaceState(null, "", urlWanted);
  }
}

function keepUrl(url) {
  urlWanted = new URL(url, location.href).href;
  urlSeen = location.href;
  if (urlTimer === null) {
    urlTimer = setTimeout(writeUrl, Math.max(0, urlWritten + urlDelay - performance.now()));
  }
}

// Runs tarven on the command line, and keeps the fragment to match it, so
// that the decode can be bookmarked or sent.
function runCommandLine(line) {
  keepUrl("#" + fragmentOf(line));
  const result = runWasiProgram(compiledModule, [programName, ...splitCommandLine(line)]);
  showResult(decoder.decode(result.stdout), decoder.decode(result.stderr), String(result.status));
}

function clearCommandLine() {
  element("command").value = "";
  keepUrl(location.pathname + location.search);
  showResult("", "", "");
}

// The page's input help, here and in the tables' search: a number in
// decimal (17), or in hex (0x11 or 11h).
function readNumber(text) {
  const hex = /^0x([0-9a-f]+)$/i.exec(text) || /^([0-9a-f]+)h$/i.exec(text);
  if (hex) {
    return parseInt(hex[1], 16);
  }
  return /^[0-9]+$/.test(text) ? parseInt(text, 10) : null;
}

const numberFields = [
  {id: "key", option: "/s:", largest: 15, name: "a Sense Key"},
  {id: "code", option: "/e:", largest: 255, name: "an Error Code"},
  {id: "qualifier", option: "/q:", largest: 255, name: "an Additional Qualifier", optional: true},
];

function setMessage(id, message) {
  element(id + "-message").textContent = message;
  element(id).setAttribute("aria-invalid", message ? "true" : "false");
}

// The BIOS shows the Sense Key's two hex digits, then the Error Code's.
function takeBiosDigits() {
  const digits = element("bios").value.trim();
  let message = "";
  if (digits !== "" && !/^[0-9a-f]{4}$/i.test(digits)) {
    message = "Not a BIOS code: type its four hex digits, such as 0402.";
  } else if (digits !== "" && parseInt(digits.slice(0, 2), 16) > 15) {
    message = "Out of range: the first two digits, the Sense Key, are 00 to 0F.";
  } else if (digits !== "") {
    element("key").value = "0x" + digits.slice(0, 2);
    element("code").value = "0x" + digits.slice(2);
  }
  setMessage("bios", message);
}

function decodeFields(changed) {
  if (changed === "bios") {
    takeBiosDigits();
  } else if (changed !== "qualifier") {
    // The numbers typed over what the BIOS digits gave.
    element("bios").value = "";
    setMessage("bios", "");
  }
  let complete = true;
  const options = [];
  for (const field of numberFields) {
    const text = element(field.id).value.trim();
    const value = readNumber(text);
    let message = "";
    if (text === "") {
      complete = complete && field.optional === true;
    } else if (value === null) {
      message = `Not a number: give ${field.name} in hex (0x11 or 11h) or in decimal (17).`;
    } else if (value > field.largest) {
      const hex = field.largest.toString(16).toUpperCase();
      message = `Out of range: ${field.name} is 0 to ${field.largest} (0x${hex}).`;
    } else {
      options.push(field.option + value);
    }
    setMessage(field.id, message);
    complete = complete && message === "";
  }
  if (!complete || element("bios-message").textContent !== "") {
    clearCommandLine();
    return;
  }
  const line = options.join(" ");
  element("command").value = line;
  runCommandLine(encoder.encode(line));
}

// A command line typed, or a fragment opened, is run as it is; the fields
// no longer describe it.
function clearFields() {
  for (const id of ["bios", "key", "code", "qualifier"]) {
    element(id).value = "";
    setMessage(id, "");
  }
}

function runFragment() {
  const line = percentDecode(location.hash.slice(1));
  clearFields();
  element("command").value = decoder.decode(line);
  runCommandLine(line);
}

function start() {
  // Without WebAssembly the note that says so stays, and the fields off.
  if (typeof WebAssembly !== "object") {
    return;
  }
  // The module, in base64 and compressed, compiled at once.
  compiledModule = new WebAssembly.Module(
      inflate(Uint8Array.from(atob(element("module").textContent), (c) => c.charCodeAt(0))));
  // An engine may refuse WebAssembly only as a module starts or runs, so
  // the fields come on once tarven has run: on the link, if there is one.
  if (location.hash !== "") {
    runFragment();
  } else {
    runWasiProgram(compiledModule, [programName]);
  }
  element("unavailable").hidden = true;
  element("result").hidden = false;
  element("decoder").disabled = false;
  element("fields").addEventListener("submit", (event) => event.preventDefault());
  element("fields").addEventListener("input", (event) => {
    if (event.target.id === "command") {
      clearFields();
      runCommandLine(encoder.encode(element("command").value));
    } else {
      decodeFields(event.target.id);
    }
  });
  window.addEventListener("hashchange", runFragment);
}

start();
