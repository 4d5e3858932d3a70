#!/usr/bin/env node
// Runs a DOS program in DOSBox-X on the processor given, once for each case,
// one case after another from a batch file in a single session, and prints
// how it went as one line of JSON:
//
//   {"cases":[CASE,...],"floppy":"BASE64","startSeconds":S,"slowestStep":S,"seconds":S,"peakMiB":M}
//     each case as far as the batch file got in the time limits, and the
//     floppy image as the session left it (with --floppy only); how long
//     the emulator took to start the first case, and the batch file's
//     slowest step after it (a case's start or end, or the end of all); a
//     case is
//     {"ended":true,"errorlevel":N,"output":"BASE64","screen":[ROW,...],"cursor":[COLUMN,ROW]}
//       the program ended: its return code, the bytes it wrote to standard
//       output (left out for an output on the floppy), and the console as
//       it was left (the rows from the top, without trailing blanks and
//       empty rows at the bottom; the screen is cleared before each case)
//     {"ended":false,"started":BOOLEAN}
//       it had not ended when a time limit ran out; started tells whether
//       the batch file had got as far as starting it
//   {"crashed":"MESSAGE","seconds":S,"peakMiB":M}
//     the emulator itself failed, as it now and then does
//
// Each CASE is a command tail. Standard output goes to a file of the
// case's own on drive C:, unless the case ends in a redirection of its own
// to the floppy, such as "/s:4 /e:2 >> A:\1.TXT".
//
// The time limits bound the batch file's progress, not the session: the
// first case must start within --start-limit seconds (60) of the session's
// start, which on a busy machine the emulator's start takes most of, and
// each later step must follow the one before within --time-limit seconds
// (30). A program that hangs is so given up on that long after it started,
// however long the emulator took to get there.
//
// Usage: session.js --cpu TYPE --program FILE.COM --screen-dump SCREEN_DUMP.COM
//                   [--floppy IMAGE] [--start-limit SECONDS] [--time-limit SECONDS]
//                   [-- CASE...]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const { parseArgs } = require("node:util");

const started = process.hrtime.bigint();

function finish(result) {
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const peakMiB = Math.round(process.resourceUsage().maxRSS / 1024);
    // Leaving [autoexec] does not end the emulator, so the session ends here,
    // once a pipe has taken the whole line.
    process.stdout.write(`${JSON.stringify({ ...result, seconds, peakMiB })}\n`,
        () => process.exit(0));
}

function crashed(error) {
    if (!(error instanceof WebAssembly.RuntimeError)) {
        console.error(error);
        process.exit(1);
    }
    finish({ crashed: String(error) });
}
process.on("uncaughtException", crashed);
process.on("unhandledRejection", crashed);

const { values: options, positionals: cases } = parseArgs({
    options: {
        cpu: { type: "string" },
        program: { type: "string" },
        "screen-dump": { type: "string" },
        floppy: { type: "string" },
        "start-limit": { type: "string", default: "60" },
        "time-limit": { type: "string", default: "30" },
    },
    allowPositionals: true,
});
for (const name of ["cpu", "program", "screen-dump"]) {
    if (options[name] === undefined) {
        console.error(`session.js: --${name} is missing`);
        process.exit(2);
    }
}

const programName = path.basename(options.program).toUpperCase();
if (!/^[A-Z0-9_]{1,8}\.COM$/.test(programName)) {
    console.error(`session.js: ${options.program} is not a DOS name for a .COM program`);
    process.exit(2);
}

// The batch file's own command lines carry the cases.
const redirection = / (>>?) ?(A:\\[A-Z0-9_]{1,8}\.[A-Z0-9_]{1,3})$/;
const commandLines = cases.map((line, index) => {
    const match = redirection.exec(line);
    if (match !== null && options.floppy === undefined) {
        console.error(`session.js: ${JSON.stringify(line)} writes to a floppy, but --floppy is missing`);
        process.exit(2);
    }
    const commandTail = match === null ? line : line.slice(0, match.index);
    if (!/^[ -~]*$/.test(commandTail) || /[<>|%"]/.test(commandTail) || commandTail.length > 126) {
        console.error(`session.js: a batch file cannot pass ${JSON.stringify(commandTail)}`);
        process.exit(2);
    }
    const output = match === null ? `> ${index + 1}.OUT` : `${match[1]} ${match[2]}`;
    return { line: `${programName} ${commandTail} ${output}`, onFloppy: match !== null };
});

// The shell's IF ERRORLEVEL N holds for a return code of N or more, so the
// last of them that holds is the code itself. A redirection on an IF line
// would create its file even where the condition fails, so only SET does.
// Sixteen codes to a FOR keep each line within the 127 characters of a DOS
// command line; the shell garbles longer ones.
const levelLines = [];
for (let first = 1; first <= 255; first += 16) {
    const levels = Array.from({ length: Math.min(16, 256 - first) }, (_, index) => first + index);
    levelLines.push(`FOR %%n IN (${levels.join(" ")}) DO IF ERRORLEVEL %%n SET LEVEL=%%n`);
}
// Case N leaves N.BEG once it has started, and N.LVL, last, once it has ended.
const batch = [
    "@ECHO OFF",
    ...commandLines.flatMap(({ line }, index) => [
        // Clears the screen as CLS does, but CLS makes the emulator crash now and then.
        "MODE CO80",
        "SET LEVEL=0",
        `ECHO started > ${index + 1}.BEG`,
        line,
        ...levelLines,
        "SCRDUMP",
        `REN SCREEN.BIN ${index + 1}.SCR`,
        `ECHO %LEVEL% > ${index + 1}.LVL`,
    ]),
    // Last, so that all the rest is written when it appears.
    "ECHO end > END.TXT",
    "",
].join("\r\n");

const configuration = `[cpu]
cputype=${options.cpu}
core=normal

[autoexec]
mount c .
${options.floppy === undefined ? "" : "imgmount a FULL.IMG -t floppy"}
c:
RUN.BAT
`;

// A copy of its own: a small file that fs reads may share its ArrayBuffer
// with others, and the emulator would take the whole buffer as the file.
function file(name, contents) {
    return { path: name, contents: new Uint8Array(contents) };
}

function nanoseconds(seconds) {
    return BigInt(Math.round(seconds * 1e9));
}

// The sizes of the files in C:\ once the batch file has ended, or when a
// time limit runs out, with the times that the result gives.
async function waitForEnd(commandInterface, startLimit, stepLimit) {
    let deadline = started + nanoseconds(startLimit);
    let steps = 0;
    let firstStep;
    let lastStep;
    let slowestStep = 0n;
    for (;;) {
        const tree = await commandInterface.fsTree();
        const sizes = new Map(tree.nodes.map((node) => [node.name, node.size]));
        const now = process.hrtime.bigint();
        const stepsNow = [...sizes.keys()].filter((name) => /^(\d+\.(BEG|LVL)|END\.TXT)$/.test(name))
            .length;
        if (stepsNow > steps) {
            if (lastStep === undefined) {
                firstStep = now;
            } else if (now - lastStep > slowestStep) {
                slowestStep = now - lastStep;
            }
            steps = stepsNow;
            lastStep = now;
            deadline = now + nanoseconds(stepLimit);
        }
        if (sizes.has("END.TXT") || now > deadline) {
            return {
                sizes,
                startSeconds: Number((firstStep ?? now) - started) / 1e9,
                slowestStep: Number(slowestStep) / 1e9,
            };
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// fsReadFile gives no answer to go by for a file that is not there.
async function read(commandInterface, sizes, name) {
    if (!sizes.has(name)) {
        throw new Error(`session.js: the batch file left no ${name}`);
    }
    return Buffer.from(await commandInterface.fsReadFile(name));
}

function consoleOf(dump) {
    const columns = 80;
    const rows = 25;
    if (dump.length !== columns * rows * 2 + 2) {
        throw new Error(`session.js: the screen dump has ${dump.length} bytes`);
    }
    const screen = [];
    for (let row = 0; row < rows; ++row) {
        let text = "";
        for (let column = 0; column < columns; ++column) {
            text += String.fromCharCode(dump[(row * columns + column) * 2]);
        }
        screen.push(text.replace(/[ \0]+$/, ""));
    }
    while (screen.length > 0 && screen[screen.length - 1] === "") {
        screen.pop();
    }
    const cursorAt = columns * rows * 2;
    return { screen, cursor: [dump[cursorAt], dump[cursorAt + 1]] };
}

async function caseResult(commandInterface, sizes, number, onFloppy) {
    if (!sizes.has(`${number}.LVL`)) {
        return { ended: false, started: sizes.has(`${number}.BEG`) };
    }
    const level = (await read(commandInterface, sizes, `${number}.LVL`)).toString("ascii");
    const levelMatch = /^(\d+)\r\n$/.exec(level);
    if (levelMatch === null) {
        throw new Error(`session.js: ${number}.LVL reads ${JSON.stringify(level)}`);
    }
    const output = onFloppy ? {}
        : { output: (await read(commandInterface, sizes, `${number}.OUT`)).toString("base64") };
    return {
        ended: true,
        errorlevel: Number(levelMatch[1]),
        ...output,
        ...consoleOf(await read(commandInterface, sizes, `${number}.SCR`)),
    };
}

async function main() {
    const emulatorFolder = path.join(path.dirname(require.resolve("emulators")), "/");
    require("emulators");
    global.emulators.pathPrefix = emulatorFolder;

    const floppy = options.floppy === undefined ? []
        : [file("FULL.IMG", fs.readFileSync(options.floppy))];
    const commandInterface = await global.emulators.dosboxXNode([
        configuration,
        file("RUN.BAT", Buffer.from(batch, "ascii")),
        file(programName, fs.readFileSync(options.program)),
        file("SCRDUMP.COM", fs.readFileSync(options["screen-dump"])),
        ...floppy,
    ]);
    const { sizes, startSeconds, slowestStep } = await waitForEnd(commandInterface,
        Number(options["start-limit"]), Number(options["time-limit"]));
    const results = [];
    for (const [index, { onFloppy }] of commandLines.entries()) {
        results.push(await caseResult(commandInterface, sizes, index + 1, onFloppy));
    }
    const image = options.floppy === undefined ? {}
        : { floppy: (await read(commandInterface, sizes, "FULL.IMG")).toString("base64") };
    finish({ cases: results, ...image, startSeconds, slowestStep });
}

main().catch((error) => crashed(error));
