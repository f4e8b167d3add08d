// loader.js - the show's data for the page: index.data (the files listed in
// Module.kestrelDataFiles, data_files.js), fetched from the moment the page
// runs, beside the program and while the dialog is open, as the desktop
// loads behind its dialog. A missing, cut or foreign file stops the page with
// one line naming the problem; a whole one goes into the page's file system
// once the program asks for it (deliver).
Module.kestrelData = (function() {
  var files = Module.kestrelDataFiles;
  var data = {loaded: 0, total: 0, bytes: null, arrived: null};
  files.forEach(function(file) { data.total += file[1]; });

  function Fault(problem) {
    Module.kestrelFault('The show\'s data could not be loaded: ' + problem + '.');
  }

  function Arrive() {
    if (!data.bytes || !data.arrived) return;
    var at = 0;
    FS.mkdirTree('data');
    files.forEach(function(file) {
      FS.writeFile(file[0], data.bytes.subarray(at, at + file[1]));
      at += file[1];
    });
    data.bytes = null;
    // After the next frame is drawn: the dialog shows before the images decode.
    requestAnimationFrame(function() { setTimeout(data.arrived, 0); });
  }

  function Check(bytes) {
    if (bytes.length < data.total)
      return Fault('index.data is cut short (' + bytes.length + ' of ' + data.total + ' bytes)');
    if (bytes.length > data.total)
      return Fault('index.data is not this page\'s (' + bytes.length + ' bytes where ' +
                   data.total + ' belong)');
    data.bytes = bytes;
    Arrive();
  }

  fetch('index.data').catch(function(error) {
    throw new Error('index.data: ' + error.message);
  }).then(function(response) {
    if (!response.ok) throw new Error('index.data: ' + response.status + ' ' + response.statusText);
    var reader = response.body.getReader();
    var bytes = new Uint8Array(data.total);
    var extra = 0;
    function Read() {
      return reader.read().then(function(part) {
        if (part.done) return;
        var room = Math.max(0, Math.min(part.value.length, data.total - data.loaded));
        bytes.set(part.value.subarray(0, room), data.loaded);
        data.loaded += room;
        extra += part.value.length - room;
        return Read();
      }, function(error) {
        throw new Error('index.data broke off after ' + data.loaded + ' of ' + data.total +
                        ' bytes (' + error.message + ')');
      });
    }
    return Read().then(function() {
      if (extra) return Check({length: data.total + extra});
      Check(bytes.subarray(0, data.loaded));
    });
  }).catch(function(error) { Fault(error.message); });

  // Calls `arrived` (once) when the data is in the file system.
  data.deliver = function(arrived) {
    data.arrived = arrived;
    Arrive();
  };
  return data;
})();
