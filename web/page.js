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

const hexDigits = (number) => number.toString(16).toUpperCase().padStart(2, "0");
const hexByte = (number) => "0x" + hexDigits(number);

// tarven's report gives its numbers in decimal, the BIOS, the logs and the
// tables in hex: the answer says both, so that tarven's "Error Code 17" is
// not taken for 0x17, and a decimal typed for hex shows as what it was read
// as.
function conversionOf(stdout, qualifier) {
  const numbers = /^Sense Key (\d+) - \t[^\n]*\nError Code (\d+) - \t/.exec(stdout);
  if (numbers === null) {
    return "";
  }
  const [key, code] = [Number(numbers[1]), Number(numbers[2])];
  const bios = key <= 15 && code <= 255 ? `BIOS code ${hexDigits(key)}${hexDigits(code)}: ` : "";
  return `${bios}Sense Key ${hexByte(key)} = ${key}, Error Code ${hexByte(code)} = ${code}` +
         qualifier;
}

// "Decoded" only where the tables give a meaning; their fallbacks mean that
// the code is none of the standard's.
function outcomeOf(stdout, status) {
  if (status !== "0") {
    return "Not decoded";
  }
  const {vendorUnique, unknown} = element("outcome").dataset;
  const [keyText, codeText] = stdout.split("\n").map((line) => line.split("\t")[1]);
  const fallback = keyText === unknown || [vendorUnique, unknown].includes(codeText);
  return fallback ? "No standard meaning: the device maker's own code" : "Decoded";
}

// A new answer comes into sight, as far as it can with the field typed in
// still in sight: a phone's keyboard may cover what is below the field, the
// browser may have scrolled the field to where the answer was, and the
// answer, taller than what it replaced, may push the field down.
function bringAnswerIntoSight() {
  const field = document.activeElement;
  if (!element("decoder").contains(field)) {
    return;
  }
  const view = window.visualViewport ?? {offsetTop: 0, height: innerHeight};
  const [top, bottom] = [view.offsetTop, view.offsetTop + view.height];
  const answer = element("result").getBoundingClientRect();
  const typed = field.getBoundingClientRect();
  const wanted = answer.bottom > bottom ? answer.bottom - bottom : Math.min(0, answer.top - top);
  const scroll = Math.max(typed.bottom - bottom, Math.min(typed.top - top, wanted));
  if (scroll !== 0) {
    scrollBy(0, scroll);
  }
}

// Only a change is written, so that a screen reader hears each answer once.
function showResult(stdout, stderr, status, qualifier = "") {
  const conversion = conversionOf(stdout, qualifier);
  if (element("status").textContent === status && element("stdout").textContent === stdout &&
      element("stderr").textContent === stderr &&
      element("conversion").textContent === conversion) {
    return;
  }
  element("stdout").textContent = stdout;
  element("stderr").textContent = stderr;
  element("status").textContent = status;
  element("conversion").textContent = conversion;
  element("outcome-words").textContent = outcomeOf(stdout, status);
  element("waiting").hidden = status !== "";
  element("stdout").hidden = stdout === "";
  element("misuse").hidden = stderr === "";
  element("outcome").hidden = status === "";
  if (status !== "") {
    bringAnswerIntoSight();
  }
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
function runCommandLine(line, qualifier) {
  keepUrl("#" + fragmentOf(line));
  const result = runWasiProgram(compiledModule, [programName, ...splitCommandLine(line)]);
  showResult(decoder.decode(result.stdout), decoder.decode(result.stderr), String(result.status),
             qualifier);
}

function clearCommandLine() {
  element("command").value = "";
  keepUrl(location.pathname + location.search);
  showResult("", "", "");
}

// A number as the page reads it, here and in the tables' search: 0x11 and
// 11h are hex, and so are plain digits, as the BIOS, the logs and the
// standards write the codes, unless the person chose decimal.
function readNumber(text, plainIsDecimal) {
  const hex = /^0x([0-9a-f]+)$/i.exec(text) || /^([0-9a-f]+)h$/i.exec(text);
  if (hex) {
    return parseInt(hex[1], 16);
  }
  if (plainIsDecimal) {
    return /^[0-9]+$/.test(text) ? parseInt(text, 10) : null;
  }
  return /^[0-9a-f]+$/i.test(text) ? parseInt(text, 16) : null;
}

// The letters that a screen's digits are taken for, and those digits.
const lookalikes = {O: "0", o: "0", I: "1", i: "1", l: "1"};

// The message for a letter that stands where its digit belongs, if the
// text with the digit would be read.
function lookalikeMessage(text, isRead) {
  const letter = Array.from(text).find((c) => c in lookalikes);
  if (letter === undefined || !isRead(text.replace(/[OoIil]/g, (c) => lookalikes[c]))) {
    return "";
  }
  return `"${letter}" is the letter ${letter}: type the digit ${lookalikes[letter]} instead.`;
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

// The BIOS shows the Sense Key's two hex digits, then the Error Code's; 0x
// before them or h after them, as the other fields take, is no error.
const biosCode = /^(?:0x([0-9a-f]{4})|([0-9a-f]{4})h?)$/i;

// The BIOS digits become the two numbers, or a message once all four could
// have been typed or the field is left; until then the numbers are empty.
function takeBiosDigits(left) {
  const text = element("bios").value.trim();
  const match = biosCode.exec(text);
  const digits = match ? match[1] ?? match[2] : "";
  const typed = text.replace(/^0x/i, "").length;
  let message = "";
  if (match && parseInt(digits.slice(0, 2), 16) > 15) {
    message = "Out of range: the first two digits, the Sense Key, are 00 to 0F.";
  } else if (!match && text !== "" && (left || typed >= 4)) {
    const letter = lookalikeMessage(text, (fixed) => biosCode.test(fixed));
    const count = text.length === 1 ? "1 digit" : `${text.length} digits`;
    const typedDigits = /^[0-9a-f]+$/i.test(text) ? `; you typed ${count}` : "";
    message = "Not a BIOS code: " +
              (letter || `it is four hex digits (0 to 9, A to F), such as 0402${typedDigits}.`);
  }
  element("key").value = match && message === "" ? "0x" + digits.slice(0, 2) : "";
  element("code").value = match && message === "" ? "0x" + digits.slice(2) : "";
  setMessage("bios", message);
}

// What a number field holds: its option for the command line, a message,
// or neither while it is empty or still being typed.
function readField(field, left) {
  const text = element(field.id).value.trim();
  const plainIsDecimal = element("decimal").checked;
  const value = readNumber(text, plainIsDecimal);
  if (text === "" || (!left && /^(0x?|-)$/i.test(text))) {
    return {};
  }
  if (value !== null && value <= field.largest) {
    return {option: field.option + value, value};
  }
  if (value !== null || readNumber(text.replace(/^-/, ""), plainIsDecimal) !== null) {
    const range = `0 to ${field.largest} (${hexByte(field.largest)})`;
    return {message: `Out of range: ${field.name} is ${range}.`};
  }
  const letter = lookalikeMessage(text, (fixed) => readNumber(fixed, plainIsDecimal) !== null);
  const forms = plainIsDecimal ? "in decimal (17), or in hex (0x11 or 11h)" :
                                 "in hex (11, 0x11 or 11h)";
  return {message: "Not a number: " + (letter || `give ${field.name} ${forms}.`)};
}

// The fields become a command line, run as soon as it is whole; anything
// bad or missing clears the report, so that what shows is what is typed.
function decodeFields(changed, left) {
  if (changed === "bios") {
    takeBiosDigits(left);
  }
  let complete = element("bios-message").textContent === "";
  const options = [];
  let qualifier = "";
  for (const field of numberFields) {
    const read = readField(field, left || field.id !== changed);
    setMessage(field.id, read.message ?? "");
    complete = complete && read.message === undefined &&
               (read.option !== undefined || field.optional === true);
    if (read.option) {
      options.push(read.option);
    }
    // The qualifier is no line of the report, so the field says it.
    if (read.option && field.optional) {
      qualifier = `, Qualifier ${hexByte(read.value)} = ${read.value}`;
    }
  }
  if (!complete) {
    clearCommandLine();
    return;
  }
  const line = options.join(" ");
  if (element("command").value !== line || element("status").textContent === "") {
    element("command").value = line;
    runCommandLine(encoder.encode(line), qualifier);
  }
}

// A value is run once the typing pauses, or its field is left or Enter
// pressed: a number still being typed (1, then 11, then 11h) is not run.
const typingPause = 600;
let pendingRun = null;
let pendingTimer = 0;

function cancelPending() {
  clearTimeout(pendingTimer);
  pendingRun = null;
  element("result").setAttribute("aria-busy", "false");
}

function runPending(left) {
  const run = pendingRun;
  cancelPending();
  if (run !== null) {
    run(left);
  }
}

function runWhenTypingPauses(run) {
  cancelPending();
  pendingRun = run;
  element("result").setAttribute("aria-busy", "true");
  pendingTimer = setTimeout(() => runPending(false), typingPause);
}

// A command line typed, or a fragment opened, is run as it is; the fields
// no longer describe it.
function clearFields() {
  for (const id of ["bios", "key", "code", "qualifier"]) {
    element(id).value = "";
    setMessage(id, "");
  }
}

// No fragment, however it was reached (Back to the bare page, a lone #),
// is a command line: it leaves the page as it opens.
function runFragment() {
  const line = percentDecode(location.hash.slice(1));
  cancelPending();
  clearFields();
  element("command").value = decoder.decode(line);
  if (line.length === 0) {
    showResult("", "", "");
  } else {
    runCommandLine(line);
  }
}

// The module, in base64: decoded by the engine itself where it can (not
// Safari before 18.2), as that takes a fraction of the time.
function moduleBytes(text) {
  if (typeof Uint8Array.fromBase64 === "function") {
    return Uint8Array.fromBase64(text);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let at = 0; at < binary.length; ++at) {
    bytes[at] = binary.charCodeAt(at);
  }
  return bytes;
}

function start() {
  // Without WebAssembly the note that says so stays, and the fields off.
  if (typeof WebAssembly !== "object") {
    return;
  }
  compiledModule = new WebAssembly.Module(moduleBytes(element("module").textContent));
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
    const changed = event.target.id;
    if (changed === "bios" || changed === "decimal") {
      cancelPending();
      decodeFields(changed, changed === "decimal");
      return;
    }
    // What shows belongs to the value before, dimmed, until the new one
    // shows once the typing pauses.
    if (changed === "command") {
      clearFields();
      runWhenTypingPauses(() => runCommandLine(encoder.encode(element("command").value)));
      return;
    }
    if (changed !== "qualifier") {
      // The numbers typed over what the BIOS digits gave.
      element("bios").value = "";
      setMessage("bios", "");
    }
    setMessage(changed, "");
    runWhenTypingPauses((left) => decodeFields(changed, left));
  });
  element("fields").addEventListener("focusout", (event) => {
    if (event.target.id === "bios" && element("bios").value.trim() !== "") {
      decodeFields("bios", true);
    }
    runPending(true);
  });
  element("fields").addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      runPending(true);
    }
  });
  window.addEventListener("hashchange", runFragment);
}

// At once, as the parser reaches this script: a link's report needs
// nothing of the page below it, and shows before the tables are parsed.
start();
