// SPDX-License-Identifier: MIT
pragma solidity 0.8.37;

interface IZkQuarvelRequests {
    function withdrawFrom(address sender, uint48 accountIndex, uint16 assetIndex, uint8 routeType, uint64 baseAmount)
        external;
    function changePubKeyFrom(address sender, uint48 accountIndex, uint8 apiKeyIndex, bytes calldata pubKey) external;
    function burnSharesFrom(address sender, uint48 accountIndex, uint48 publicPoolIndex, uint64 shareAmount) external;
    function cancelAllOrdersFrom(address sender, uint48 accountIndex) external;
    function createOrderFrom(
        address sender,
        uint48 accountIndex,
        uint64 marketIndex,
        uint48 baseAmount,
        uint32 price,
        uint8 isAsk,
        uint8 orderType
    ) external;
}

/// Takes the L1 requests of account owners and forwards them to the rollup contract in the sender's name.
contract L1CoreMessaging {
    IZkQuarvelRequests public immutable rollup;

    constructor(address rollup_) {
        rollup = IZkQuarvelRequests(rollup_);
    }

    function withdraw(uint48 _accountIndex, uint16 _assetIndex, uint8 _routeType, uint64 _baseAmount) external {
        rollup.withdrawFrom(msg.sender, _accountIndex, _assetIndex, _routeType, _baseAmount);
    }

    function changePubKey(uint48 _accountIndex, uint8 _apiKeyIndex, bytes calldata _pubKey) external {
        rollup.changePubKeyFrom(msg.sender, _accountIndex, _apiKeyIndex, _pubKey);
    }

    function burnShares(uint48 _accountIndex, uint48 _publicPoolIndex, uint64 _shareAmount) external {
        rollup.burnSharesFrom(msg.sender, _accountIndex, _publicPoolIndex, _shareAmount);
    }

    function cancelAllOrders(uint48 _accountIndex) external {
        rollup.cancelAllOrdersFrom(msg.sender, _accountIndex);
    }

    function createOrder(
        uint48 _accountIndex, uint64 _publicMarketIndex, uint48 _baseAmount, uint32 _price, uint8 _isAsk, uint8 _orderType
    ) external {
        rollup.createOrderFrom(msg.sender, _accountIndex, _publicMarketIndex, _baseAmount, _price, _isAsk, _orderType);
    }
}
