// The WASI calls that tarven makes, answered for one run: its arguments,
// its two output streams collected as bytes, and its exit. Every other
// descriptor is closed. Gives {stdout, stderr, status}. It runs within the
// report's script, and keeps to its plain built-ins.
function runWasiProgram(module, args) {
  const success = 0, badDescriptor = 8, notSeekable = 70;
  const characterDevice = 2;
  const written = {1: [], 2: []};
  let memory = null;
  // The module's memory may grow during a call, so each call looks anew.
  const view = () => new DataView(memory.buffer);
  const bytes = () => new Uint8Array(memory.buffer);

  // Thrown by proc_exit, to end the run where tarven exits.
  const exited = {};
  let status = 0;

  const wasi = {
    args_sizes_get(countAt, sizeAt) {
      view().setUint32(countAt, args.length, true);
      let size = 0;
      for (let n = 0; n < args.length; ++n) {
        size += args[n].length + 1;
      }
      view().setUint32(sizeAt, size, true);
      return success;
    },
    args_get(pointersAt, textAt) {
      for (let n = 0; n < args.length; ++n) {
        const arg = args[n];
        view().setUint32(pointersAt, textAt, true);
        pointersAt += 4;
        bytes().set(arg, textAt);
        bytes()[textAt + arg.length] = 0;
        textAt += arg.length + 1;
      }
      return success;
    },
    fd_write(fd, vectorsAt, vectorCount, writtenAt) {
      if (!(fd in written)) {
        return badDescriptor;
      }
      let total = 0;
      for (let n = 0; n < vectorCount; ++n) {
        const start = view().getUint32(vectorsAt + 8 * n, true);
        const length = view().getUint32(vectorsAt + 8 * n + 4, true);
        written[fd].push(bytes().slice(start, start + length));
        total += length;
      }
      view().setUint32(writtenAt, total, true);
      return success;
    },
    fd_fdstat_get(fd, statAt) {
      if (fd > 2) {
        return badDescriptor;
      }
      // A terminal: a character device that cannot seek.
      bytes().fill(0, statAt, statAt + 24);
      view().setUint8(statAt, characterDevice);
      return success;
    },
    fd_seek() {
      return notSeekable;
    },
    fd_close() {
      return success;
    },
    proc_exit(code) {
      status = code;
      throw exited;
    },
  };

  const instance = new WebAssembly.Instance(module, {wasi_snapshot_preview1: wasi});
  memory = instance.exports.memory;
  try {
    instance.exports._start();
  } catch (thrown) {
    if (thrown !== exited) {
      throw thrown;
    }
  }
  const joined = (chunks) => {
    let size = 0;
    for (let n = 0; n < chunks.length; ++n) {
      size += chunks[n].length;
    }
    const all = new Uint8Array(size);
    let at = 0;
    for (let n = 0; n < chunks.length; ++n) {
      all.set(chunks[n], at);
      at += chunks[n].length;
    }
    return all;
  };
  return {stdout: joined(written[1]), stderr: joined(written[2]), status};
}
