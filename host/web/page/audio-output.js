// The sound output: plays the stereo samples the page sends, in order, and tells the page the
// loudest sample it played about every tenth of a second.
'use strict';

class KorvaneOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;     // samples of chunks[0] already played
    this.queued = 0;     // stereo frames waiting
    this.peak = 0;
    this.sincePeak = 0;
    this.port.onmessage = (e) => {
      this.chunks.push(e.data);
      this.queued += e.data.length / 2;
      // More than a fifth of a second waiting (a script runs ahead of the clock): the oldest goes.
      while (this.queued > sampleRate / 5 && this.chunks.length > 1) {
        const old = this.chunks.shift();
        this.queued -= (old.length - this.offset) / 2;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    for (let i = 0; i < left.length; ++i) {
      let l = 0, r = 0;
      if (this.chunks.length) {
        const chunk = this.chunks[0];
        l = chunk[this.offset];
        r = chunk[this.offset + 1];
        this.offset += 2;
        --this.queued;
        if (this.offset >= chunk.length) {
          this.chunks.shift();
          this.offset = 0;
        }
      }
      left[i] = l;
      right[i] = r;
      this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
    }
    this.sincePeak += left.length;
    if (this.sincePeak >= sampleRate / 10) {
      this.port.postMessage(this.peak);
      this.peak = 0;
      this.sincePeak = 0;
    }
    return true;
  }
}

registerProcessor('korvane-output', KorvaneOutput);
