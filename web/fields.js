// The page's fields: what the user has (the BIOS's digits, numbers in hex
// or decimal, a command line) becomes tarven's command line, run as the
// report's script runs it, and the URL's fragment follows, so that the
// decode can be bookmarked or sent. A link followed while the page is open
// runs here too.

// The bytes of a command line as a fragment that decodes back to them.
function fragmentOf(line) {
  let out = "";
  for (const byte of line) {
    const c = String.fromCharCode(byte);
    const escape = "%" + hexDigits(byte);
    out += /[A-Za-z0-9\/:.+_~-]/.test(c) ? c : escape;
  }
  return out;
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

// Runs tarven on the command line, and keeps the fragment to match it.
function runCommandLine(line, qualifier) {
  keepUrl("#" + fragmentOf(line));
  if (showTarvenOn(line, qualifier)) {
    bringAnswerIntoSight();
  }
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

function startFields() {
  // A link's report shows already: the command field shows its command
  // line, and its fragment takes the form that the page writes.
  if (location.hash !== "") {
    const line = percentDecode(location.hash.slice(1));
    element("command").value = decoder.decode(line);
    keepUrl("#" + fragmentOf(line));
  }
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

if (tarvenRuns) {
  startFields();
}
