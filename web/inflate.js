// Undoes zlib's compression (RFC 1950 and 1951) of the module that the
// page carries: at once, as the page runs tarven while it loads, where the
// browser's own DecompressionStream would answer only later. The checksum
// is not checked: the bytes are the page's own.
function inflate(input) {
  let at = 2;
  let bit = 0;
  const out = [];
  const bits = (count) => {
    let value = 0;
    for (let n = 0; n < count; ++n) {
      value |= ((input[at] >> bit) & 1) << n;
      if (++bit === 8) {
        bit = 0;
        ++at;
      }
    }
    return value;
  };

  // A canonical Huffman code, from each symbol's code length.
  const huffman = (lengths) => {
    const counts = new Array(16).fill(0);
    for (const length of lengths) {
      ++counts[length];
    }
    const offsets = new Array(16).fill(0);
    for (let length = 1; length < 15; ++length) {
      offsets[length + 1] = offsets[length] + counts[length];
    }
    const symbols = [];
    lengths.forEach((length, symbol) => {
      if (length !== 0) {
        symbols[offsets[length]++] = symbol;
      }
    });
    return {counts, symbols};
  };
  const decode = ({counts, symbols}) => {
    let code = 0, first = 0, index = 0;
    for (let length = 1; length < 16; ++length) {
      code |= bits(1);
      if (code - first < counts[length]) {
        return symbols[index + code - first];
      }
      index += counts[length];
      first = (first + counts[length]) << 1;
      code <<= 1;
    }
    throw new Error("inflate: no such code");
  };

  const lengthBase = [], lengthExtra = [], distanceBase = [], distanceExtra = [];
  for (let n = 0, base = 3; n < 28; ++n) {
    lengthExtra[n] = n < 8 ? 0 : (n >> 2) - 1;
    lengthBase[n] = base;
    base += 1 << lengthExtra[n];
  }
  lengthBase[28] = 258;
  lengthExtra[28] = 0;
  for (let n = 0, base = 1; n < 30; ++n) {
    distanceExtra[n] = n < 4 ? 0 : (n >> 1) - 1;
    distanceBase[n] = base;
    base += 1 << distanceExtra[n];
  }
  const fixedLengths = huffman(Array.from({length: 288},
      (_, symbol) => (symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8)));
  const fixedDistances = huffman(new Array(30).fill(5));
  const order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

  let last = 0;
  while (!last) {
    last = bits(1);
    const type = bits(2);
    if (type === 0) {
      if (bit !== 0) {
        bit = 0;
        ++at;
      }
      const length = input[at] | (input[at + 1] << 8);
      out.push(...input.subarray(at + 4, at + 4 + length));
      at += 4 + length;
      continue;
    }
    let lengths = fixedLengths, distances = fixedDistances;
    if (type === 2) {
      const literalCount = bits(5) + 257, distanceCount = bits(5) + 1, codeCount = bits(4) + 4;
      const codeLengths = new Array(19).fill(0);
      for (let n = 0; n < codeCount; ++n) {
        codeLengths[order[n]] = bits(3);
      }
      const lengthCode = huffman(codeLengths);
      const all = [];
      while (all.length < literalCount + distanceCount) {
        const symbol = decode(lengthCode);
        if (symbol < 16) {
          all.push(symbol);
        } else {
          const repeated = symbol === 16 ? all[all.length - 1] : 0;
          const count = symbol === 16 ? 3 + bits(2) : symbol === 17 ? 3 + bits(3) : 11 + bits(7);
          all.push(...new Array(count).fill(repeated));
        }
      }
      lengths = huffman(all.slice(0, literalCount));
      distances = huffman(all.slice(literalCount));
    }
    for (let symbol = decode(lengths); symbol !== 256; symbol = decode(lengths)) {
      if (symbol < 256) {
        out.push(symbol);
        continue;
      }
      const length = lengthBase[symbol - 257] + bits(lengthExtra[symbol - 257]);
      const code = decode(distances);
      const from = out.length - distanceBase[code] - bits(distanceExtra[code]);
      for (let n = 0; n < length; ++n) {
        out.push(out[from + n]);
      }
    }
  }
  return new Uint8Array(out);
}
