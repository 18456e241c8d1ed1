// The module's file system gives /dev/random a source of random bytes when it starts, and under
// node finding one loads node's crypto, a good part of a whole run's start. The program reads no
// random bytes, so the source is found on the first read instead.
mergeInto(LibraryManager.library, {
  $getRandomDevice: function () {
    var device;
    return function () {
      if (!device) {
        if (typeof crypto == 'object' && typeof crypto['getRandomValues'] == 'function') {
          var randomBuffer = new Uint8Array(1);
          device = function () {
            crypto.getRandomValues(randomBuffer);
            return randomBuffer[0];
          };
        } else {
          var cryptoModule = require('crypto');
          device = function () {
            return cryptoModule['randomBytes'](1)[0];
          };
        }
      }
      return device();
    };
  },
});
